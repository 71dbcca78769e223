#pragma once
// Any recording libsndfile knows (WAV in every PCM and float layout, WAV
// extensible, AIFF, FLAC, Ogg Vorbis and Opus, MP3, ...) brought to what the
// device plays: mono, 22050 samples per second, 16 bits.
#include <cstdint>
#include <string>
#include <vector>

#include "converter/recording_bytes.h"

namespace converter {

struct RecordingSettings {
    // The loudest sample brought to -1 dBFS: the device's small speaker
    // wants full level.
    bool normalize = false;
    // Leading and trailing samples strictly between -trimThreshold and
    // +trimThreshold are cut; a threshold below 1 cuts exact silence only.
    bool trim = false;
    int32_t trimThreshold = 0;
    // More samples than this, before trimming, refuse the recording.
    int64_t maxSamples = INT32_MAX;
};

struct RecordingRead {
    enum class Status {
        Read,
        Unreadable,   // libsndfile's reason in `reason`
        BadFormat,    // read, but no rate or channel count to work with
        TooLong,      // more than maxSamples
    };
    Status status = Status::Unreadable;
    std::string reason;
    std::vector<int16_t> samples;
};

RecordingRead ReadAnyRecording(RecordingBytes& bytes, const RecordingSettings& settings);

// The steps after decoding, on samples at full scale 1.0, mono, 22050 Hz.

// Scales so the largest magnitude is -1 dBFS; silence stays silence.
void NormalizePeak(std::vector<float>& samples);

// To 16 bits with triangular dither of +-1 LSB. A sample already on the
// 16-bit grid (16-bit sources at the device's rate, digital silence) passes
// exactly; overs are clipped. The dither is the same on every run, so the
// same recording always gives the same voice file.
std::vector<int16_t> DitherTo16Bits(const std::vector<float>& samples);

// Cuts leading and trailing samples quieter than the threshold, as above.
void TrimQuietEnds(std::vector<int16_t>& samples, int32_t threshold);

}  // namespace converter
