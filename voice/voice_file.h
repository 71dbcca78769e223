#pragma once
// The voice file (.trv): a 512-byte header followed by the voice data, mono,
// 22050 samples per second. It is the one thing the converter hands to the
// loader, and the loader copies its data unchanged onto the card.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace voice {

constexpr std::size_t kVoiceHeaderSize = 512;
constexpr int kVoiceSampleRate = 22050;
constexpr char kVoiceMagic[4] = {'T', 'R', 'V', 'L'};
// A card record keeps a voice's sample count in 24 bits: 16,777,215 samples,
// 12 min 40 s at 22050 per second. The converter warns about longer voices
// and the loader refuses them.
constexpr uint32_t kMaxCardSampleCount = 0xFFFFFF;
inline constexpr char kVoiceTooLongForCardText[] =
    "Голос длиннее, чем помещается на карту: не более 12 мин 40 с";

enum class VoiceEncoding : uint8_t { Adpcm4 = 0, Pcm8 = 1, Pcm16 = 2 };

struct VoiceFileHeader {
    int32_t dataLength = 0;
    int32_t sampleCount = 0;
    int32_t durationMs = 0;
    uint8_t encoding = 0;  // raw byte: files may carry codes outside VoiceEncoding
    bool magicOk = true;   // "TRVL" at offset 0 when parsed

    // Header for n samples in the given encoding, with the derived fields.
    static VoiceFileHeader ForSamples(int32_t sampleCount, VoiceEncoding encoding);

    std::array<uint8_t, kVoiceHeaderSize> toBytes() const;
    // Parses the first 512 bytes; bytes missing from a short buffer read as 0.
    static VoiceFileHeader fromBytes(std::span<const uint8_t> bytes);
};

// (n + 1) / 2 for Adpcm4, n for Pcm8, 2n for Pcm16.
int32_t DataLengthFor(int32_t sampleCount, VoiceEncoding encoding);
// n * 1000 / 22050 truncated, computed as n * 20 / 441 in 64 bits.
int32_t DurationMsFor(int32_t sampleCount);

// Decodes voice data to 16-bit samples. Samples the data does not reach
// decode as silence; an unknown encoding gives silence throughout.
std::vector<int16_t> DecodeVoiceData(std::span<const uint8_t> data, int32_t sampleCount,
                                     uint8_t encoding);

// Pcm8 storage of one sample: the high byte, truncated toward zero.
inline int8_t Pcm8FromSample(int16_t s) { return static_cast<int8_t>(s / 256); }
// The same byte, the nearest value instead (what the best quality stores):
// half the error on average, and the loudest samples stay at 127.
inline int8_t Pcm8RoundedFromSample(int16_t s) {
    const int q = (int(s) + 128 + 32768) / 256 - 128;  // floor((s + 128) / 256)
    return static_cast<int8_t>(q > 127 ? 127 : q);
}

struct VoiceFile {
    VoiceFileHeader header;
    std::vector<uint8_t> data;
};

// Reads a whole voice file (voice_reader.h); nullopt unless it is there,
// readable and starts with a whole "TRVL" header. A negative length gives
// the header without data.
std::optional<VoiceFile> ReadVoiceFile(const std::string& path);
// Writes header and data; false on any I/O error.
bool WriteVoiceFile(const std::string& path, const VoiceFileHeader& header,
                    std::span<const uint8_t> data);

}  // namespace voice
