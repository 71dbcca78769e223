#pragma once
// Where the voice file writer takes its 16-bit samples from: a WAV file's
// data chunk as it is read, or a recording decoded by the input layer.
#include <cstddef>
#include <cstdint>

namespace converter {

class SampleSource {
public:
    virtual ~SampleSource() = default;
    // Up to `count` samples; fewer only at the end.
    virtual std::size_t read(int16_t* to, std::size_t count) = 0;
};

}  // namespace converter
