// How long a user waits to hear a voice: from PlayVoice on a 60-second
// Adpcm4 voice to (1) its WAV image handed to the sound output and (2) the
// first samples the sound server takes. (2) needs a sound server; the bench
// script starts a private PulseAudio with a null sink for it.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

#include "loader/listening/listening.h"
#include "loader/table/loader_document.h"
#include "platform/sound/qt_sound_output.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/adpcm.h"
#include "voice/voice_file.h"

namespace {

using Clock = std::chrono::steady_clock;
// Fifteen runs, so report takes the median at index 7 of the sorted times.
constexpr int kRuns = 15;
constexpr int32_t kSamples = 22050 * 60;

// Processor time of this thread: the loader's own work, whatever else the
// machine is busy with.
double threadCpuMs() {
    // Thread CPU time in milliseconds; e.g. 1 s and 250000000 ns give 1250 ms.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Notes when the loader hands over the image, then plays it for real.
class TimedOutput : public platform::SoundOutput {
public:
    // Wraps the real output; each play overwrites the two stamps, so each run reads the values of
    // its own handover.
    explicit TimedOutput(platform::QtSoundOutput& real) : real_(real) {}
    Clock::time_point handed;
    double handedCpu = 0;
    std::string play(std::span<const uint8_t> image) override {
        // Stamped before the real play, so the output's own work is outside the measured span.
        handed = Clock::now();
        handedCpu = threadCpuMs();
        return real_.play(image);
    }
    void stop() override { real_.stop(); }

private:
    platform::QtSoundOutput& real_;
};

// Writes a 60-second tone whose pitch rises over the minute (amplitude 15000, noise within ±512)
// as an Adpcm4 voice file in dir and returns its path.
std::string writeVoice(const std::filesystem::path& dir) {
    std::vector<int16_t> samples(kSamples);
    uint32_t noise = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 22050.0;
        noise = noise * 1664525u + 1013904223u;
        samples[i] = int16_t(std::lround(15000.0 * std::sin(2 * M_PI * (200 + 50 * t) * t) +
                                         double(int32_t(noise >> 16) - 32768) / 64.0));
    }
    std::vector<uint8_t> data((samples.size() + 1) / 2);
    voice::AdpcmState state;
    voice::AdpcmEncodePacked(samples.data(), samples.size(), data.data(), state);
    const auto path = (dir / "minute.trv").string();
    voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(kSamples, voice::VoiceEncoding::Adpcm4), data);
    return path;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }


// Takes the times by value and sorts the copy; the median is times[size/2], e.g. index 7 of 15,
// and a median at or above 20 ms is marked MISSED. Callers pass a non-empty list: handed gets one
// entry each run, and heard is checked for emptiness first.
void report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("  %-44s median %6.2f ms  best %6.2f ms  worst %6.2f ms  (target 20 ms%s)\n", what,
                times[times.size() / 2], times.front(), times.back(),
                times[times.size() / 2] < 20 ? "" : ", MISSED");
}

}  // namespace

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A folder named by process id, so two benches running at once do not share files.
    const auto dir = std::filesystem::temp_directory_path() / ("listening_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string voicePath = writeVoice(dir);

    platform::testing::ScriptedMessageBox messages;
    platform::testing::ScriptedFileDialogs dialogs;
    platform::testing::FixedTempFolder temp;
    loader::LoaderDocument loader(messages, dialogs, temp);
    platform::QtSoundOutput real;
    TimedOutput output(real);
    loader::Listening listening(loader, output, messages);

    std::mutex mutex;
    std::condition_variable taken;
    Clock::time_point firstSamples{};
    // Stamps and notifies under the mutex that the waiting loop holds while it checks the stamp.
    real.onFirstSamples = [&] {
        std::lock_guard lock(mutex);
        firstSamples = Clock::now();
        taken.notify_all();
    };

    std::vector<double> handed, handedCpu, heard;
    for (int run = 0; run < kRuns; ++run) {
        {
            // Cleared so that the wait below ends only on a stamp set after this reset.
            std::lock_guard lock(mutex);
            firstSamples = {};
        }
        // CPU start is read before the wall-clock start, and both before PlayVoice, so the whole
        // call counts in both.
        const double cpuStart = threadCpuMs();
        const auto start = Clock::now();
        listening.PlayVoice(voicePath);
        handed.push_back(ms(output.handed - start));
        handedCpu.push_back(output.handedCpu - cpuStart);
        // Waits only when listening started; the predicate ignores spurious wakeups, and after 2 s
        // with no stamp the run adds nothing to heard.
        if (listening.On()) {
            std::unique_lock lock(mutex);
            if (taken.wait_for(lock, std::chrono::seconds(2), [&] { return firstSamples != Clock::time_point{}; }))
                heard.push_back(ms(firstSamples - start));
        }
        // Stops each run so the next PlayVoice starts from silence.
        listening.StopListening();
    }
    std::filesystem::remove_all(dir);

    std::printf("PlayVoice of a 60-second Adpcm4 voice (1323000 samples), %d runs:\n", kRuns);
    report("to the WAV image handed to the sound output", handed);
    report("  the same in processor time of the loader", handedCpu);
    // No run heard anything: the last message the loader showed tells why, if it showed one.
    if (heard.empty()) {
        std::printf("  no sound server: %s\n",
                    messages.shown.empty() ? "no first samples taken" : messages.shown.back().text.c_str());
        return 0;
    }
    report("to the first samples taken by the server", heard);
    return 0;
}

// Ends as the loader does once it has played a sound.
int main(int argc, char** argv) { return platform::EndProgram(run(argc, argv)); }
