#pragma once
// Test double: a sound output that records what it was given to play and
// when it was stopped, and can read the image on its own thread meanwhile,
// as a real sound output does.
#include <atomic>
#include <cstdint>
#include <numeric>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound_output.h"

namespace platform::testing {

class RecordingSoundOutput : public SoundOutput {
public:
    ~RecordingSoundOutput() override { stop(); }

    // A copy of every image handed to play, in order.
    std::vector<std::vector<uint8_t>> played;
    // Stops of a sound that was playing.
    int stops = 0;
    // When not empty, play refuses with this reason, as an output without a
    // sound device does.
    std::string failure;
    // Reads the image over and over on a thread of its own while it plays:
    // a sanitizer build then catches an image freed before stop() returned.
    bool readWhilePlaying = false;
    // Set when the image read while playing differed from the one handed over.
    std::atomic<bool> changedWhilePlaying{false};

    bool playing() const { return !current_.empty() || playingEmpty_; }
    // Plays and stops in order, as "play" and "stop".
    std::vector<std::string> events;

    std::string play(std::span<const uint8_t> wavImage) override {
        stop();
        events.push_back("play");
        if (!failure.empty()) return failure;
        played.emplace_back(wavImage.begin(), wavImage.end());
        current_ = wavImage;
        playingEmpty_ = wavImage.empty();
        if (readWhilePlaying) {
            quit_ = false;
            reader_ = std::thread([this, image = wavImage, expected = sum(wavImage)] {
                while (!quit_.load()) {
                    if (sum(image) != expected) changedWhilePlaying = true;
                }
            });
        }
        return {};
    }

    void stop() override {
        if (!playing()) return;
        quit_ = true;
        if (reader_.joinable()) reader_.join();
        current_ = {};
        playingEmpty_ = false;
        ++stops;
        events.push_back("stop");
    }

private:
    static uint64_t sum(std::span<const uint8_t> image) {
        return std::accumulate(image.begin(), image.end(), uint64_t(0));
    }

    std::span<const uint8_t> current_;
    bool playingEmpty_ = false;
    std::atomic<bool> quit_{false};
    std::thread reader_;
};

}  // namespace platform::testing
