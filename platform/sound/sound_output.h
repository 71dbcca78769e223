#pragma once
// The computer's sound output: plays a WAV file image from memory, over and
// over, while the program goes on. The loader lets the user listen to a voice
// through it.
#include <cstdint>
#include <span>
#include <string>

namespace platform {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts playing the image (a RIFF WAVE file of 16-bit PCM) from its
    // start and repeats it without a pause until stop(); returns at once. The
    // image is read in place: the caller keeps it allocated and unchanged
    // until stop() has returned. Returns an empty text when the sound plays,
    // otherwise the reason why nothing can be heard.
    virtual std::string play(std::span<const uint8_t> wavImage) = 0;
    // Stops the sound and returns only once the image is no longer read.
    // Does nothing when nothing plays.
    virtual void stop() = 0;
};

}  // namespace platform
