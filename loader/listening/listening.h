#pragma once
// Listening: the voice of the selected row plays over and over through the
// sound output while B_play is down, and follows the selection. The table
// commands switch it off through the loader's hooks.
#include <functional>
#include <memory>
#include <string>

#include "loader/listening/sound_buffer.h"

namespace platform {
class MessageBox;
class SoundOutput;
}  // namespace platform

namespace loader {

class LoaderDocument;

// Images of the tool bar's image list that B_play shows.
constexpr int kPlayImage = 4;  // green play triangle: listening is off
constexpr int kStopImage = 5;  // green stop square: listening is on

class Listening {
public:
    // Fills the loader's StopListening, PlayVoice and Listening hooks; the
    // hooks are emptied again when this goes.
    Listening(LoaderDocument& loader, platform::SoundOutput& sound, platform::MessageBox& messages);
    ~Listening();
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    // Plays the voice file at path in a loop. Refuses, with a message and
    // listening left off, a file that cannot be opened, a header whose
    // sample count the file cannot hold, and a machine without sound output.
    // Always returns 0.
    int PlayVoice(const std::string& path);
    // Stops the sound, then frees its image; nothing when listening is off.
    void StopListening();
    bool On() const { return SoundBuffer != nullptr; }

    // B_play: off plays the selected row's voice, on stops.
    void B_playClick();
    // kStopImage while listening, kPlayImage otherwise.
    int B_playImageIndex() const { return On() ? kStopImage : kPlayImage; }
    // Told whenever listening goes on or off: the window shows B_play anew.
    std::function<void()> onChange;

    // The WAV image being played, owned here and handed to the sound output
    // in place; null exactly while listening is off.
    std::unique_ptr<SoundImage> SoundBuffer;

private:
    void showError(const std::string& text);
    void changed();

    LoaderDocument& loader_;
    platform::SoundOutput& sound_;
    platform::MessageBox& messages_;
};

}  // namespace loader
