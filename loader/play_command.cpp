/*
 * Runs the play command: the words become one voice path and an optional length, and the voice is
 * read with ReadListeningVoice, checked, and handed to a QtSoundOutput. The main thread waits up
 * to five seconds for the output's first samples, signalled through a mutex and condition
 * variable, then sleeps for the requested time and stops the sound.
 */
#include "loader/play_command.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "loader/sound_buffer.h"
#include "platform/qt_sound_output.h"

namespace loader {
namespace {

constexpr const char* kUsage =
    "usage: sndload play VOICE.trv [--seconds S]\n"
    "  plays the voice once through, or over and over for S seconds\n";

int badUsage(std::ostream& err, const std::string& why) {
    err << "sndload play: " << why << "\n" << kUsage;
    return 2;
}

// Seconds as a plain decimal number: 0 < S <= 24 hours.
bool parseSeconds(const std::string& text, double& seconds) {
    try {
        std::size_t used = 0;
        seconds = std::stod(text, &used);
        // used must cover the whole text, so "5s" fails; std::stod's exceptions (no number, out of
        // range) also give false.
        return used == text.size() && seconds > 0 && seconds <= 86400;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int RunPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string path;
    double seconds = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        if (a == "--seconds") {
            if (i + 1 >= args.size()) return badUsage(err, "--seconds needs a number");
            // Each --seconds takes the following word, so a later one overrides an earlier one.
            if (!parseSeconds(args[++i], seconds)) return badUsage(err, "not a number of seconds: " + args[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            return badUsage(err, "unknown option " + a);
        } else if (path.empty()) {
            path = a;
        } else {
            return badUsage(err, "one voice file at a time");
        }
    }
    if (path.empty()) return badUsage(err, "no voice file given");

    const auto voice = ReadListeningVoice(path);
    if (voice.status == ListeningVoice::Status::CannotOpen) {
        err << "sndload play: Cannot open file " << path << "\n";
        return 1;
    }
    if (!voice.wholeHeader || !voice.header.magicOk || voice.status != ListeningVoice::Status::Ok) {
        err << "sndload play: Файл " << path << " - неверный формат\n";
        return 1;
    }
    const int32_t samples = voice.header.sampleCount;
    const double length = double(samples) / voice::kVoiceSampleRate;
    // Without --seconds the play time is the voice's own length, samples divided by the sample
    // rate.
    if (seconds == 0) seconds = length;

    // The sound output's thread wants a Qt application to belong to.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        // Static because QCoreApplication keeps referring to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "sndload";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::mutex mutex;
    std::condition_variable started;
    bool handed = false;
    // Declared after app, mutex, started and handed, so it is destroyed before them and its
    // callback never reaches a variable that is gone.
    platform::QtSoundOutput sound;
    sound.onFirstSamples = [&] {
        std::lock_guard lock(mutex);
        handed = true;
        started.notify_all();
    };
    const std::string failure = sound.play(*voice.image);
    if (!failure.empty()) {
        err << "sndload play: Нет звукового устройства: " << failure << "\n";
        return 1;
    }
    {
        // The time counts from the first samples the sound server takes.
        std::unique_lock lock(mutex);
        // If no samples arrive within five seconds the wait ends anyway, and the play time counts
        // from then.
        started.wait_for(lock, std::chrono::seconds(5), [&] { return handed; });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    sound.stop();
    out << "played " << path << ": " << samples << " samples, " << length << " s, for " << seconds << " s\n";
    return 0;
}

}  // namespace loader
