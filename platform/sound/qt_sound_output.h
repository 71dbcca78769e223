#pragma once
// The sound output over Qt Multimedia (QAudioSink), which reaches the
// PulseAudio and PipeWire servers of Linux desktops. The sound is fed from a
// thread of its own, so it goes on while the window is busy with a command.
#include <functional>
#include <memory>

#include "platform/sound/sound_output.h"

class QThread;

namespace platform {

class QtSoundOutput : public SoundOutput {
public:
    QtSoundOutput();
    ~QtSoundOutput() override;
    QtSoundOutput(const QtSoundOutput&) = delete;
    QtSoundOutput& operator=(const QtSoundOutput&) = delete;

    std::string play(std::span<const uint8_t> wavImage) override;
    void stop() override;

    // Runs on the sound thread when a play hands its first samples to the
    // system's sound server: how long a user waits to hear a voice.
    std::function<void()> onFirstSamples;

private:
    class Player;
    std::unique_ptr<QThread> thread_;
    Player* player_ = nullptr;  // lives on thread_
};

// What a program's main() returns, once everything of its own is finished
// and destroyed. A program that has made a sound output ends right here
// instead, with stdio flushed and without the libraries' exit handlers:
// Qt Multimedia 6.4 stops its PulseAudio engine in one of them while the
// engine's own thread may still be dispatching the sound server's last
// messages, and that aborts the program now and then after a sound.
int EndProgram(int status);

}  // namespace platform
