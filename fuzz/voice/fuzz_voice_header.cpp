// Arbitrary bytes as a voice file, in memory, read the way the loader and
// the builder read it: when the builder's header check accepts the voice,
// the card image made of it passes the loader's own inspection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "loader/image/card_builder.h"
#include "loader/image/card_directory.h"
#include "loader/image/card_layout.h"
#include "loader/image/memory_image_reader.h"
#include "voice/voice_file.h"

namespace {

// Records past this are not laid out in memory; the check above still runs.
constexpr uint64_t kMaxRecordInMemory = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace loader::image;
    const std::span<const uint8_t> bytes(data, size);
    const auto header = voice::VoiceFileHeader::fromBytes(bytes);
    // The table's rule: a header cut short or without the magic is no voice.
    const bool tableTakes = header.magicOk && size >= voice::kVoiceHeaderSize;
    if (!tableTakes) return 0;
    if (voice::VoiceFileHeader::fromBytes(header.toBytes()).dataLength != header.dataLength)
        std::abort();
    if (VoiceHeaderProblem(header, "v.trv")) return 0;
    if (header.sampleCount < 0 || header.sampleCount > int32_t(kMaxSampleCount) || header.dataLength < 0)
        std::abort();
    const uint64_t d = uint64_t(header.dataLength);
    const uint64_t blocks = RecordBlocks(d);
    if (blocks * BlockSize > kMaxRecordInMemory) return 0;

    // One voice of model A, laid out as the builder does: the directory, then
    // the record (prefix, the data the file holds, 0xFF for the rest, zeros).
    const uint32_t first = FirstDataBlock(DeviceModel::TarvelA, 1);
    std::vector<uint8_t> image((first + blocks) * BlockSize, 0);
    std::memset(image.data(), 0xFF, std::size_t(first) * BlockSize);
    std::fill(image.begin(), image.begin() + kDirectoryBytes, 0);
    std::fill(image.begin() + kDirectoryEntryArea, image.begin() + kDirectoryBytes, 0xFF);
    WriteCardImageHeader(image.data(), 1, 1);
    WriteDirectoryEntry(image.data() + kEntrySize, first, header.sampleCount, header.encoding);
    uint8_t* record = image.data() + std::size_t(first) * BlockSize;
    const auto prefix = RecordPrefix(header.sampleCount, header.encoding);
    std::memcpy(record, prefix.data(), prefix.size());
    const std::size_t have = std::min<std::size_t>(std::size_t(d), size - voice::kVoiceHeaderSize);
    std::memcpy(record + 4, data + voice::kVoiceHeaderSize, have);
    std::memset(record + 4 + have, 0xFF, std::size_t(d) - have);

    if (!DecodeCardDirectory(MemoryImageReader(image), ImageMedium::File).whole()) std::abort();
    return 0;
}
