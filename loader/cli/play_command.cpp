// sndload play: the listening of the window without the window, once through
// or looped for S seconds, so that a person can hear a voice and a script can
// check it.
#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/listening/sound_buffer.h"
#include "platform/sound/qt_sound_output.h"
#include "platform/ui/console_output.h"

namespace loader::cli {
namespace {

// Seconds as a plain decimal number: 0 < S <= 24 hours.
bool parseSeconds(const std::string& text, double& seconds) {
    try {
        std::size_t used = 0;
        seconds = std::stod(text, &used);
        return used == text.size() && seconds > 0 && seconds <= 86400;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int RunPlay(const Args& args, Console& console) {
    ArgumentParser parser("play", QT_TRANSLATE_NOOP("sndload", "Plays the voice once through, or over and over for S seconds."),
                          {{{"seconds"}, QT_TRANSLATE_NOOP("sndload", "How long to play, looped."), "S", "--seconds needs a number"}},
                          {{"VOICE.trv", QT_TRANSLATE_NOOP("sndload", "The voice file."), "voice file"}});
    if (const auto done = parser.parse(args, console)) return *done;
    const auto voices = parser.positional();
    double seconds = 0;
    if (parser.isSet("seconds") && !parseSeconds(parser.value("seconds"), seconds))
        return BadUsage(console, "play", "not a number of seconds: " + parser.value("seconds"));
    const std::string& path = voices.front();
    const std::string shown = platform::EscapeControlChars(path);
    std::ostream& err = console.err;

    const auto voice = ReadListeningVoice(path);
    if (voice.status == ListeningVoice::Status::CannotOpen) {
        err << "sndload play: Cannot open file " << shown << "\n";
        return kExitFailed;
    }
    if (!voice.wholeHeader || !voice.header.magicOk || voice.status != ListeningVoice::Status::Ok) {
        err << "sndload play: Файл " << shown << " - неверный формат\n";
        return kExitFailed;
    }
    const int32_t samples = voice.header.sampleCount;
    const double length = double(samples) / voice::kVoiceSampleRate;
    if (seconds == 0) seconds = length;

    // The sound output's thread wants a Qt application to belong to.
    const auto app = EnsureApplication(QtNeeds::Core);
    std::mutex mutex;
    std::condition_variable started;
    bool handed = false;
    platform::QtSoundOutput sound;
    sound.onFirstSamples = [&] {
        std::lock_guard lock(mutex);
        handed = true;
        started.notify_all();
    };
    const std::string failure = sound.play(*voice.image);
    if (!failure.empty()) {
        err << "sndload play: Нет звукового устройства: " << platform::OneLineMessage(failure) << "\n";
        return kExitFailed;
    }
    {
        // The time counts from the first samples the sound server takes.
        std::unique_lock lock(mutex);
        started.wait_for(lock, std::chrono::seconds(5), [&] { return handed; });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    sound.stop();
    console.out << "played " << shown << ": " << samples << " samples, " << length << " s, for " << seconds
                << " s\n";
    return kExitDone;
}

}  // namespace loader::cli
