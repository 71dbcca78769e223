#include "loader/image/card_image_report.h"

#include <array>
#include <cstring>
#include <sstream>

namespace loader::image {

namespace {

const char* encodingName(uint8_t encoding) {
    switch (encoding) {
    case 0: return "Adpcm4";
    case 1: return "Pcm8";
    case 2: return "Pcm16";
    default: return "unknown";
    }
}

const char* kindName(InspectedEntry::Kind kind) {
    switch (kind) {
    case InspectedEntry::Kind::Voice: return "voice";
    case InspectedEntry::Kind::Function: return "function";
    case InspectedEntry::Kind::AlarmSound: return "alarm";
    case InspectedEntry::Kind::TimerSound: return "timer";
    }
    return "?";
}

}  // namespace

std::optional<uint64_t> RecordDataLength(uint32_t sampleCount, uint8_t encoding) {
    switch (encoding) {
    case 0: return (uint64_t{sampleCount} + 1) / 2;
    case 1: return uint64_t{sampleCount};
    case 2: return uint64_t{sampleCount} * 2;
    default: return std::nullopt;
    }
}

InspectedImage InspectCardImage(const ImageReader& reader) {
    InspectedImage result;
    result.sizeBytes = reader.size();
    auto problem = [&](std::string text) { result.problems.push_back(std::move(text)); };

    std::array<uint8_t, kDirectoryEntryArea> dir{};
    if (!reader.read(0, dir.data(), dir.size())) {
        problem("the file is shorter than the directory (16384 bytes)");
        // Still show what the header says, if there is one.
        if (!reader.read(0, dir.data(), 16)) return result;
    }
    result.magicOk = HasImageMagic(dir);
    if (!result.magicOk) problem("no TRVL magic at offset 0");
    result.voiceCount = GetUint16(dir.data() + 4);
    result.entryCount = GetUint16(dir.data() + 6);
    result.nameAreaStart = GetUint24(dir.data() + 8);
    if (result.sizeBytes % BlockSize != 0) problem("the size is not a whole number of blocks");
    if (!result.problems.empty() && result.sizeBytes < kDirectoryEntryArea) return result;

    const uint32_t v = result.voiceCount;
    if (result.entryCount == v) {
        result.model = DeviceModel::TarvelA;
    } else if (result.entryCount == v + kFunctionEntries) {
        result.model = DeviceModel::TarvelB;
    } else {
        problem("entry count " + std::to_string(result.entryCount) + " fits neither model");
        return result;
    }
    const bool screen = *result.model == DeviceModel::TarvelB;
    const uint32_t slots = screen ? result.entryCount + 2 : v;
    if ((1 + uint64_t{slots}) * kEntrySize > kDirectoryEntryArea) {
        problem("the directory does not fit in 16384 bytes");
        return result;
    }
    if (result.nameAreaStart != kNameAreaStart)
        problem("name area start is " + std::to_string(result.nameAreaStart) + ", not 256");

    uint64_t expected = FirstDataBlock(*result.model, v);
    bool chainKnown = true;
    const uint64_t fileBlocks = result.sizeBytes / BlockSize;
    for (uint32_t k = 1; k <= slots; ++k) {
        const uint8_t* raw = dir.data() + kEntrySize * k;
        InspectedEntry entry;
        entry.index = k;
        const std::string where = "entry " + std::to_string(k) + ": ";
        if (k > v && k <= v + kFunctionEntries && screen) {
            entry.kind = InspectedEntry::Kind::Function;
            entry.functionCode = raw[0];
            if (raw[0] != 16 + 2 * (k - v)) problem(where + "unexpected function code");
            result.entries.push_back(entry);
            continue;
        }
        if (k > v) {
            entry.kind = k == result.entryCount + 1 ? InspectedEntry::Kind::AlarmSound
                                                    : InspectedEntry::Kind::TimerSound;
        }
        entry.startBlock = GetUint24(raw);
        entry.sampleCount = (0x1000000u - GetUint24(raw + 3)) & 0xFFFFFFu;
        entry.encoding = raw[6];
        result.entries.push_back(entry);

        // The first record starts right after the directory. A later one may
        // start further on: the voice before it carried more data than its
        // samples need (the builder copies a voice file's data whole), or its
        // encoding is unknown and so is its length.
        const bool firstRecord = expected == FirstDataBlock(*result.model, v);
        if (entry.startBlock < expected || (firstRecord && entry.startBlock != expected)) {
            problem(where + "start block " + std::to_string(entry.startBlock) + ", expected " +
                    std::to_string(expected));
        } else if (entry.startBlock > expected && chainKnown) {
            result.notes.push_back(where + "the record before is " +
                                   std::to_string(entry.startBlock - expected) +
                                   " blocks longer than its samples need");
        }
        const auto length = RecordDataLength(entry.sampleCount, entry.encoding);
        chainKnown = length.has_value();
        if (!length) {
            // The builder copies such a voice's data as its file gives it; its
            // record reaches up to the next record or the end of the image.
            result.notes.push_back(where + "unknown encoding " + std::to_string(entry.encoding));
        }
        const uint64_t blocks = RecordBlocks(length ? *length : 0);
        if (uint64_t{entry.startBlock} + blocks > fileBlocks) {
            problem(where + "the record runs past the end of the file");
            return result;
        }
        std::array<uint8_t, 4> prefix{};
        if (!reader.read(uint64_t{entry.startBlock} * BlockSize, prefix.data(), prefix.size()) ||
            std::memcmp(prefix.data(), raw + 3, 4) != 0)
            problem(where + "the record does not start with the entry's sample count and encoding");
        expected = uint64_t{entry.startBlock} + blocks;
    }
    if (expected > fileBlocks) {
        problem("the last record ends at block " + std::to_string(expected) +
                " but the file has " + std::to_string(fileBlocks) + " blocks");
    } else if (expected < fileBlocks && chainKnown) {
        result.notes.push_back("the last record is " + std::to_string(fileBlocks - expected) +
                               " blocks longer than its samples need");
    }
    return result;
}

std::string FormatInspection(const InspectedImage& image) {
    std::ostringstream out;
    out << "magic          " << (image.magicOk ? "TRVL" : "missing") << "\n";
    out << "model          " << (image.model ? ModelName(*image.model) : "unknown") << "\n";
    out << "voices         " << image.voiceCount << "\n";
    out << "entries        " << image.entryCount << "\n";
    out << "name area      " << image.nameAreaStart << "\n";
    out << "size           " << image.sizeBytes << " bytes, " << image.sizeBytes / BlockSize
        << " blocks\n";
    if (!image.entries.empty()) out << "\nentry  kind      start  samples  encoding  ms\n";
    for (const InspectedEntry& e : image.entries) {
        char line[160];
        if (e.kind == InspectedEntry::Kind::Function) {
            std::snprintf(line, sizeof line, "%5u  %-8s  code %u\n", e.index, kindName(e.kind),
                          unsigned{e.functionCode});
        } else {
            const uint64_t ms = uint64_t{e.sampleCount} * 20 / 441;
            std::snprintf(line, sizeof line, "%5u  %-8s  %6u  %7u  %-8s  %llu\n", e.index,
                          kindName(e.kind), e.startBlock, e.sampleCount,
                          encodingName(e.encoding), static_cast<unsigned long long>(ms));
        }
        out << line;
    }
    out << "\n";
    for (const std::string& n : image.notes) out << "note: " << n << "\n";
    if (image.problems.empty()) {
        out << "consistent\n";
    } else {
        for (const std::string& p : image.problems) out << "problem: " << p << "\n";
    }
    return out.str();
}

}  // namespace loader::image
