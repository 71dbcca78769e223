#pragma once
// The parts of a WAV file image a sound output needs: the PCM format and
// where the samples lie. Chunks other than "fmt " and "data" are skipped.
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

struct PcmWav {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    // The sample bytes inside the image, cut to whole frames and to what the
    // image holds.
    std::span<const uint8_t> samples;
};

// Nothing when the image is no RIFF WAVE of uncompressed PCM.
std::optional<PcmWav> ParsePcmWav(std::span<const uint8_t> image);

}  // namespace platform
