#pragma once
// The listening buffer: a voice decoded to 16-bit samples inside a complete
// WAV file image (44-byte header, mono, 22050 Hz), the form the sound output
// plays from memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "voice/voice_file.h"

namespace loader {

constexpr std::size_t kWavHeaderSize = 44;

using SoundImage = std::vector<uint8_t>;

// The WAV image of a voice: the header for the header's sampleCount, then the
// samples decoded from data in the voice's encoding (Adpcm4 from a fresh codec
// state, high nibble first; Pcm8 as the signed byte × 256; Pcm16 as stored).
// Samples the data does not reach, and every sample of an unknown encoding,
// are silence. The caller has checked the sample count (VoiceFits).
SoundImage MakeSoundBuffer(const voice::VoiceFileHeader& header, std::span<const uint8_t> data);

// Whether a voice of this many samples can come from its file at all: never
// negative, at most two samples a data byte (the densest encoding) of the
// data its header announces (dataLength) or its file holds, and small
// enough for a WAV image. A file cut short of its dataLength plays what it
// has and silence after, as the table accepts it; a sample count beyond
// both is a damaged header that would ask for an absurd image.
bool VoiceFits(int32_t sampleCount, uint64_t fileSize, int32_t dataLength);

struct ListeningVoice {
    enum class Status { Ok, CannotOpen, Damaged };
    Status status = Status::CannotOpen;
    // The header as read; wholeHeader tells whether all 512 bytes were there.
    // Listening looks at nothing but the sample count and the encoding.
    voice::VoiceFileHeader header;
    bool wholeHeader = false;
    std::unique_ptr<SoundImage> image;
};

// Reads the voice file at path (as the row holds it, relative to the current
// folder) and makes its WAV image.
ListeningVoice ReadListeningVoice(const std::string& path);

}  // namespace loader
