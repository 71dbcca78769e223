// Arbitrary bytes as a card image file, its voices taken out into memory as
// `sndload extract` takes them out into a folder. Whatever the bytes, either
// nothing is kept, or every voice file rebuilds exactly the record it came
// from, spanning the same blocks, and the list names the files in order.
// `inspect` and `extract` judge the bytes alike: the report says
// "consistent" exactly when the voices come out, and otherwise extract
// refuses with the fault the report names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "loader/image/card_directory.h"
#include "loader/image/card_image_report.h"
#include "loader/image/memory_image_reader.h"
#include "loader/image/voice_extraction.h"
#include "voice/voice_file.h"

// The names are read back in the screen font.
#include "fuzz/screen_font_application.h"

namespace {

using namespace loader;
using image::BlockSize;

// Files kept in memory; the protocol (begin, write, end) is checked as it goes.
class MemorySink : public ExtractionSink {
public:
    std::map<std::string, std::string> files;
    std::string open;

    std::string folder() const override { return "memory"; }
    bool begin(const std::string& name, std::string*) override {
        if (!open.empty() || files.count(name)) std::abort();
        open = name;
        files[name];
        return true;
    }
    bool write(const void* data, std::size_t size, std::string*) override {
        if (open.empty()) std::abort();
        files[open].append(static_cast<const char*>(data), size);
        return true;
    }
    bool end(std::string*) override {
        if (open.empty()) std::abort();
        open.clear();
        return true;
    }
    void discardAll() override {
        files.clear();
        open.clear();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const image::MemoryImageReader reader(data, size);
    const auto read = image::DecodeCardDirectory(reader, image::ImageMedium::File);
    const std::string report = image::FormatInspection(read);
    const bool consistent = report.size() >= 11 && report.compare(report.size() - 11, 11, "consistent\n") == 0;
    if (consistent != read.whole()) std::abort();
    if (!read.whole() && read.magicOk && image::DirectoryFaultText(read.fault, image::ImageMedium::File).empty())
        std::abort();
    // Every voice is taken out alike; a few hundred menu pictures per input
    // would only slow the search down.
    if (read.voiceCount > 8) return 0;
    MemorySink sink;
    const ExtractionResult result = ExtractVoices({reader, image::ImageMedium::File, "fuzz.bix"}, sink);
    if (!consistent) {
        // Refused before anything is written, with the fault inspect found.
        if (result.status == ExtractionResult::Status::Done || !sink.files.empty() ||
            result.error != image::ImageProblemText(read, image::ImageMedium::File, "fuzz.bix"))
            std::abort();
        return 0;
    }
    if (result.status != ExtractionResult::Status::Done) std::abort();
    const auto numbered = ExtractedVoiceNames(read.voices.size());
    // A screen model's voice keeps its number, or takes a name read from its
    // menu item before the number in brackets; never a path.
    std::vector<std::string> names = numbered;
    for (const std::string& path : result.voiceFiles) {
        const std::string file = path.substr(std::string("memory/").size());
        if (file.find('/') != std::string::npos || file == "." || file == "..") std::abort();
        for (std::string& name : names) {
            const std::string tag = "[" + name.substr(0, name.size() - 4) + "].trv";
            if (file != name && file.size() >= tag.size() && file.compare(file.size() - tag.size(), tag.size(), tag) == 0) {
                if (read.model != image::DeviceModel::TarvelB) std::abort();
                name = file;
            }
        }
    }
    std::string list;
    std::size_t skipped = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // A record becomes a voice file exactly when it is in an encoding the
        // device knows; the others are named among the skipped and leave
        // neither a voice nor a picture.
        const bool written = sink.files.count(names[k]) > 0;
        if (written != read.voices[k].sampleBytes.has_value()) std::abort();
        if (!written) {
            if (sink.files.count(names[k].substr(0, names[k].size() - 4) + ".png") > 0) std::abort();
            ++skipped;
            continue;
        }
        list += names[k] + "\r\n";
        const std::string& file = sink.files.at(names[k]);
        if (file.size() < voice::kVoiceHeaderSize) std::abort();
        const auto header = voice::VoiceFileHeader::fromBytes(
            {reinterpret_cast<const uint8_t*>(file.data()), voice::kVoiceHeaderSize});
        const auto& record = read.voices[k];
        if (!header.magicOk || header.dataLength < 0 ||
            uint64_t(header.dataLength) != file.size() - voice::kVoiceHeaderSize ||
            uint32_t(header.sampleCount) != record.sampleCount || header.encoding != record.encoding ||
            header.durationMs != voice::DurationMsFor(header.sampleCount))
            std::abort();
        // The record the builder makes of this file is the one on the card.
        const uint64_t blocks = image::RecordBlocks(uint64_t(header.dataLength));
        if (blocks != record.spanBlocks) std::abort();
        std::string rebuilt(blocks * BlockSize, '\0');
        const auto prefix = image::RecordPrefix(header.sampleCount, header.encoding);
        std::memcpy(rebuilt.data(), prefix.data(), prefix.size());
        std::memcpy(rebuilt.data() + 4, file.data() + voice::kVoiceHeaderSize, std::size_t(header.dataLength));
        if (std::memcmp(rebuilt.data(), data + uint64_t{record.startBlock} * BlockSize, rebuilt.size()) != 0)
            std::abort();
        const bool picture = sink.files.count(names[k].substr(0, names[k].size() - 4) + ".png") > 0;
        if (picture != (read.model == image::DeviceModel::TarvelB)) std::abort();
    }
    if (sink.files.at("voices.txt") != list) std::abort();
    if (result.skipped.size() != skipped) std::abort();
    return 0;
}
