#pragma once
// The decoders behind the input layer: mpg123 for MP3 (quiet, read to the
// stream's true end), libsndfile for everything else. Both read only the
// RecordingBytes they are given and never print a word.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "converter/core/recording_bytes.h"

namespace converter {

class RecordingDecoder {
public:
    virtual ~RecordingDecoder() = default;

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // Frames the recording announces, -1 when it does not say (or only
    // guesses, as an MP3 without a length tag does).
    int64_t announcedFrames() const { return announced_; }

    // Up to `frames` interleaved frames at full scale 1.0; 0 at the end or
    // once the stream broke.
    virtual std::size_t read(float* to, std::size_t frames) = 0;
    // After read() returned 0: the stream broke on the way.
    bool broken() const { return broken_; }
    // After read() returned 0: the recording ended before the length its
    // header or container announces.
    virtual bool cutShort() const = 0;

protected:
    int rate_ = 0;
    int channels_ = 0;
    int64_t announced_ = -1;
    bool broken_ = false;
};

// The decoder for the bytes, from the start; null when none recognises them.
std::unique_ptr<RecordingDecoder> OpenRecordingDecoder(RecordingBytes& bytes);

}  // namespace converter
