/*
 * Builds and parses the fixed voice file header, turns stored voice data into 16-bit samples for
 * each encoding, and reads and writes whole voice files. Reading goes through ReadWholeVoice and
 * keeps its header and data. Writing puts the toBytes header before the data in one
 * platform::AtomicFile and reports success only if both writes and the commit succeed.
 */
#include "voice/voice_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/files/atomic_file.h"
#include "voice/adpcm.h"
#include "voice/voice_reader.h"

namespace voice {
namespace {

void putLe32(uint8_t* p, int32_t v) {
    // Going through uint32_t stores a negative value as its two's-complement bytes, for example -1
    // as four 0xFF bytes, which getLe32 reads back as -1.
    const auto u = static_cast<uint32_t>(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int32_t getLe32(std::span<const uint8_t> b, std::size_t at) {
    uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Bytes past the end of b count as zero, so a short buffer gives partial values instead of
        // a read out of range.
        const uint8_t byte = at + i < b.size() ? b[at + i] : 0;
        u |= uint32_t(byte) << (8 * i);
    }
    return static_cast<int32_t>(u);
}

}  // namespace

int32_t DataLengthFor(int32_t n, VoiceEncoding encoding) {
    switch (encoding) {
        // The 64-bit arithmetic keeps n + 1 and n * 2 from overflowing int32 before the division
        // or cast; for example, 5 ADPCM samples need (5 + 1) / 2 = 3 bytes.
        case VoiceEncoding::Adpcm4: return static_cast<int32_t>((int64_t(n) + 1) / 2);
        case VoiceEncoding::Pcm8: return n;
        case VoiceEncoding::Pcm16: return static_cast<int32_t>(int64_t(n) * 2);
    }
    // This is reached only for a value outside the enumeration.
    return 0;
}

// These are milliseconds at 22050 samples a second (1000 / 22050 = 20 / 441), rounded down, so 441
// samples give 20.
int32_t DurationMsFor(int32_t n) { return static_cast<int32_t>(int64_t(n) * 20 / 441); }

VoiceFileHeader VoiceFileHeader::ForSamples(int32_t n, VoiceEncoding encoding) {
    VoiceFileHeader h;
    h.dataLength = DataLengthFor(n, encoding);
    h.sampleCount = n;
    h.durationMs = DurationMsFor(n);
    h.encoding = static_cast<uint8_t>(encoding);
    return h;
}

std::array<uint8_t, kVoiceHeaderSize> VoiceFileHeader::toBytes() const {
    // The array is value-initialized, so every byte after the encoding at 16 stays zero.
    std::array<uint8_t, kVoiceHeaderSize> b{};
    std::memcpy(b.data(), kVoiceMagic, 4);
    putLe32(b.data() + 4, dataLength);
    putLe32(b.data() + 8, sampleCount);
    putLe32(b.data() + 12, durationMs);
    b[16] = encoding;
    return b;
}

VoiceFileHeader VoiceFileHeader::fromBytes(std::span<const uint8_t> b) {
    VoiceFileHeader h;
    // A bad magic does not stop parsing; the fields are still read and the caller decides what
    // magicOk means.
    h.magicOk = b.size() >= 4 && std::memcmp(b.data(), kVoiceMagic, 4) == 0;
    h.dataLength = getLe32(b, 4);
    h.sampleCount = getLe32(b, 8);
    h.durationMs = getLe32(b, 12);
    h.encoding = b.size() > 16 ? b[16] : 0;
    return h;
}

std::vector<int16_t> DecodeVoiceData(std::span<const uint8_t> data, int32_t sampleCount,
                                     uint8_t encoding) {
    // A negative count is treated as zero. Because out starts all zero, missing data and unknown
    // encodings decode as silence.
    const std::size_t n = sampleCount > 0 ? std::size_t(sampleCount) : 0;
    std::vector<int16_t> out(n, 0);
    switch (encoding) {
        case uint8_t(VoiceEncoding::Adpcm4): {
            AdpcmState state;
            // Each byte carries two codes, so the data bounds the decode at twice its size; 1 byte
            // for 4 samples decodes 2 and leaves 2 silent.
            AdpcmDecodePacked(data.data(), std::min(n, data.size() * 2), out.data(), state);
            break;
        }
        case uint8_t(VoiceEncoding::Pcm8): {
            const std::size_t reach = std::min(n, data.size());
            for (std::size_t i = 0; i < reach; ++i)
                out[i] = static_cast<int16_t>(static_cast<int8_t>(data[i]) * 256);
            break;
        }
        case uint8_t(VoiceEncoding::Pcm16): {
            // A trailing odd byte cannot make a word and is left out.
            const std::size_t reach = std::min(n, data.size() / 2);
            for (std::size_t i = 0; i < reach; ++i)
                out[i] = static_cast<int16_t>(uint16_t(data[2 * i]) | uint16_t(data[2 * i + 1]) << 8);
            break;
        }
        default: break;
    }
    return out;
}

std::optional<VoiceFile> ReadVoiceFile(const std::string& path) {
    VoiceRead read = ReadWholeVoice(path);
    // A header whose length overflowed is still the file's header; there is
    // no data to go with it.
    if (read.problem != VoiceProblem::None && read.problem != VoiceProblem::NegativeLength)
        return std::nullopt;
    return VoiceFile{read.header, std::move(read.data)};
}

bool WriteVoiceFile(const std::string& path, const VoiceFileHeader& header,
                    std::span<const uint8_t> data) {
    platform::AtomicFile file;
    if (!file.open(path)) return false;
    const auto head = header.toBytes();
    // The && chain stops at the first failure, so a failed header or data write never reaches
    // commit.
    return file.write(head.data(), head.size()) && file.write(data.data(), data.size()) &&
           file.commit();
}

}  // namespace voice
