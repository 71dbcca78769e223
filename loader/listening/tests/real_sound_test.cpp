// Listening through the real sound output into a PulseAudio server of the
// test's own: a null sink whose monitor is recorded with parec. Each case
// runs in a process of its own (one per CTest entry), since the sound library
// picks its server once per process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "loader/cli/commands.h"
#include "loader/listening/listening.h"
#include "loader/table/loader_document.h"
#include "platform/sound/qt_sound_output.h"
#include "platform/sound/sound_server.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

namespace loader {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 22050;
// 500 whole periods of 1 kHz: the voice repeats without a jump in phase, so
// any break at the seam is the player's.
constexpr int kToneSamples = kRate / 2;
constexpr double kAmplitude = 16000;

// A child process that dies with the test; its output goes to a file if
// given, its messages to log.
pid_t spawn(const std::vector<std::string>& args, const std::string& output, const std::string& log = "/dev/null") {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int out = ::open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) ::dup2(out, 1);
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) ::dup2(err, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stopProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    waitFor(pid);
    pid = -1;
}

class RealSound : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/listening_sound_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char* sub : {"run", "home", "config"}) fs::create_directories(dir / sub);
        fs::permissions(dir / "run", fs::perms::owner_all);
        // Everything of the server and its clients stays in the scratch folder.
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        std::ofstream(dir / "client.conf") << "autospawn = no\nenable-shm = no\n";
        ::setenv("PULSE_CLIENTCONFIG", (dir / "client.conf").c_str(), 1);
        socket = (dir / "run" / "native").string();
        ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    }
    void TearDown() override {
        stopProcess(recorder);
        stopProcess(server);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Starts the server; false with the reason when PulseAudio cannot start here.
    bool startServer(std::string& reason) {
        server = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--disallow-exit", "--log-target=stderr",
                        "-L", "module-null-sink sink_name=imitator rate=22050 channels=1 format=s16le",
                        "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                       "", (dir / "server.log").string());
        // A loaded machine may take a while.
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            if (::waitpid(server, &status, WNOHANG) == server) {
                server = -1;
                reason = WIFEXITED(status) && WEXITSTATUS(status) == 127
                             ? "pulseaudio is not installed"
                             : "pulseaudio exited at start: " + readText(dir / "server.log");
                return false;
            }
            const pid_t probe = spawn({"pactl", "info"}, "");
            if (waitFor(probe) == 0) return true;
            std::this_thread::sleep_for(100ms);
        }
        reason = "pulseaudio did not answer within 30 s";
        return false;
    }

    // Records the sink's monitor as raw 16-bit mono samples at 22050 Hz.
    void startRecording() {
        // A new file each time: the size of an old one must not pass for the
        // new recorder's first samples.
        recording = (dir / ("monitor" + std::to_string(++recordings) + ".raw")).string();
        recorder = spawn({"parec", "--device=imitator.monitor", "--rate=22050", "--channels=1", "--format=s16le",
                          "--latency-msec=20", "--raw"},
                         recording, (dir / "parec.log").string());
        // The monitor delivers silence at once once parec is in.
        for (int i = 0; i < 300 && recordedBytes() < 4410; ++i) std::this_thread::sleep_for(100ms);
        ASSERT_GE(recordedBytes(), 4410u) << "parec records nothing: " << readText(dir / "parec.log");
    }
    std::uintmax_t recordedBytes() const {
        std::error_code ec;
        const auto size = fs::file_size(recording, ec);
        return ec ? 0 : size;
    }
    // Waits until the recording holds this much more than it does now: on a
    // loaded machine parec may lag behind the server, which keeps the rest.
    void recordFurther(double seconds) {
        const auto target = recordedBytes() + std::uintmax_t(seconds * kRate * 2);
        for (int i = 0; i < 600 && recordedBytes() < target; ++i) std::this_thread::sleep_for(100ms);
    }
    std::vector<int16_t> stopRecording() {
        stopProcess(recorder);
        std::ifstream in(recording, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    std::string toneVoice() {
        std::vector<uint8_t> data(2 * kToneSamples);
        for (int i = 0; i < kToneSamples; ++i) {
            const auto s = int16_t(std::lround(kAmplitude * std::sin(2 * M_PI * 1000.0 * i / kRate)));
            data[2 * i] = uint8_t(s);
            data[2 * i + 1] = uint8_t(uint16_t(s) >> 8);
        }
        const auto path = (dir / "tone.trv").string();
        EXPECT_TRUE(voice::WriteVoiceFile(
            path, voice::VoiceFileHeader::ForSamples(kToneSamples, voice::VoiceEncoding::Pcm16), data));
        return path;
    }

    static std::string readText(const fs::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    std::string socket;
    std::string recording;
    pid_t server = -1;
    pid_t recorder = -1;
    int recordings = 0;
    platform::testing::ScriptedMessageBox messages;
    platform::testing::ScriptedFileDialogs dialogs;
    platform::testing::FixedTempFolder temp;
};

double rms(const std::vector<int16_t>& s, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

// Where the tone is: from the first to the end of the last loud 5-ms window.
struct Span {
    std::size_t first = 0, last = 0;
    double seconds() const { return double(last - first) / kRate; }
};
Span findTone(const std::vector<int16_t>& s) {
    const std::size_t window = kRate / 200;
    Span tone{s.size(), 0};
    if (s.size() < window) return {};
    for (std::size_t at = 0; at + window <= s.size(); at += window) {
        if (rms(s, at, window) > kAmplitude / 8) {
            tone.first = std::min(tone.first, at);
            tone.last = at + window;
        }
    }
    return tone.first < tone.last ? tone : Span{};
}

TEST_F(RealSound, ToneLoopsWithoutGapAndStopsToSilence) {
    std::string reason;
    if (!startServer(reason)) GTEST_SKIP() << "PulseAudio cannot start here: " << reason;
    const std::string tone = toneVoice();
    startRecording();

    platform::QtSoundOutput sound;
    LoaderDocument loader(messages, dialogs, temp);
    Listening listening(loader, sound, messages);
    listening.PlayVoice(tone);
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    ASSERT_TRUE(listening.On());
    std::this_thread::sleep_for(2500ms);  // five times the voice
    listening.StopListening();
    EXPECT_FALSE(listening.On());
    recordFurther(2.5);
    const auto s = stopRecording();

    const std::size_t window = kRate / 200;
    const auto [first, last] = findTone(s);
    ASSERT_LT(first, last) << "no tone in " << s.size() << " recorded samples";
    EXPECT_GT(double(last - first) / kRate, 1.5) << "the voice did not repeat";

    // Inside the tone (its first and last window aside) every 2-ms stretch is
    // loud: a gap at a seam of more than a few milliseconds would not be.
    std::size_t crossings = 0;
    const std::size_t from = first + window, to = last - window;
    for (std::size_t at = from; at + 44 <= to; at += 22)
        ASSERT_GT(rms(s, at, 44), kAmplitude / 2 / std::sqrt(2.0)) << "gap at " << double(at - first) / kRate << " s";
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
        // A 1-kHz sine moves at most 0.29 of its amplitude from one sample to
        // the next; a break in the wave would jump further.
        ASSERT_LE(std::abs(s[i] - s[i - 1]), 0.35 * kAmplitude) << "click at " << double(i - first) / kRate << " s";
    }
    EXPECT_NEAR(crossings / (double(to - from) / kRate), 1000.0, 5.0);

    // The tone ends where the first quiet millisecond begins: a 1-kHz sine
    // of this amplitude is never below 64 for two samples running. The last
    // loud window only says where to look, since the stop may leave a few
    // samples of tone in a window too quiet to count as loud.
    const std::size_t quietRun = kRate / 1000;
    const auto quietFrom = [&](std::size_t at) {
        for (std::size_t i = at; i < std::min(at + quietRun, s.size()); ++i)
            if (std::abs(s[i]) >= 64) return false;
        return true;
    };
    std::size_t end = last - window;
    while (end < s.size() && !quietFrom(end)) ++end;
    EXPECT_LT(end, last + window) << "the tone faded out instead of stopping";

    // Silence follows the stop until the end of the recording.
    const std::size_t after = s.size() - end;
    EXPECT_GT(after, std::size_t(kRate * 0.8)) << "the tone went on after StopListening";
    for (std::size_t i = end; i < s.size(); ++i)
        ASSERT_LT(std::abs(s[i]), 64) << "sound " << double(i - end) / kRate << " s after the stop";
}

TEST_F(RealSound, PlayCommandPlaysOnceThroughOrForItsSeconds) {
    std::string reason;
    if (!startServer(reason)) GTEST_SKIP() << "PulseAudio cannot start here: " << reason;
    const std::string tone = toneVoice();
    struct Case {
        std::vector<std::string> args;
        double seconds;
    };
    const Case cases[] = {{{tone}, 0.5}, {{tone, "--seconds", "1.2"}, 1.2}};
    for (const auto& c : cases) {
        startRecording();
        std::ostringstream out, err;
        std::istringstream in;
        cli::Console console{out, err, in};
        EXPECT_EQ(cli::RunPlay(c.args, console), 0) << err.str();
        recordFurther(1.5);
        const auto tone = findTone(stopRecording());
        // Generous: the server may start and stop the sound a little late.
        EXPECT_NEAR(tone.seconds(), c.seconds, 0.3) << out.str();
    }
}

// The loader program ends cleanly after every play, many times over: the
// sound library's own teardown once aborted about one run in 25.
TEST_F(RealSound, ManyShortPlaysEndCleanly) {
#ifdef SANITIZED_BUILD
    GTEST_SKIP() << "300 runs of the program under the sanitizers take minutes; the plain build runs them";
#endif
    std::string reason;
    if (!startServer(reason)) GTEST_SKIP() << "PulseAudio cannot start here: " << reason;
    // 10 ms of sound, and the same voice cut short of its dataLength, which
    // plays what it has and silence after.
    std::vector<uint8_t> data(2 * 220, 0x11);
    const auto header = voice::VoiceFileHeader::ForSamples(220, voice::VoiceEncoding::Pcm16);
    const std::string whole = (dir / "short.trv").string(), cut = (dir / "cut.trv").string();
    ASSERT_TRUE(voice::WriteVoiceFile(whole, header, data));
    ASSERT_TRUE(voice::WriteVoiceFile(cut, header, std::vector<uint8_t>(data.begin(), data.begin() + 40)));
    constexpr int kRuns = 300, kAtOnce = 4;
    std::vector<pid_t> running;
    int failed = 0;
    const auto reap = [&] {
        const pid_t pid = running.front();
        running.erase(running.begin());
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failed;
            ADD_FAILURE() << "sndload play "
                          << (WIFSIGNALED(status) ? std::string("killed by ") + strsignal(WTERMSIG(status))
                                                  : "exited " + std::to_string(WEXITSTATUS(status)))
                          << ": " << readText(dir / "play.log");
        }
    };
    for (int i = 0; i < kRuns && failed < 3; ++i) {
        if (int(running.size()) == kAtOnce) reap();
        running.push_back(spawn({SNDLOAD_PROGRAM, "play", i % 2 ? cut : whole}, "", (dir / "play.log").string()));
    }
    while (!running.empty()) reap();
    EXPECT_EQ(failed, 0);
}

TEST_F(RealSound, NoServerMeansNoSoundDevice) {
    // PULSE_SERVER names a socket nobody listens on.
    LoaderDocument loader(messages, dialogs, temp);
    platform::QtSoundOutput sound;
    Listening listening(loader, sound, messages);
    listening.PlayVoice(toneVoice());
    EXPECT_FALSE(listening.On());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Нет звукового устройства: ", 0), 0u) << messages.shown[0].text;
    EXPECT_GT(messages.shown[0].text.size(), std::string("Нет звукового устройства: ").size());
}

// The sound server started after the loader (a desktop whose sound comes up
// late): the first play finds no device, the next one after the server is
// up plays, without restarting the loader.
TEST_F(RealSound, ServerStartedLaterIsFoundByTheNextPlay) {
    LoaderDocument loader(messages, dialogs, temp);
    platform::QtSoundOutput sound;
    Listening listening(loader, sound, messages);
    const std::string tone = toneVoice();
    EXPECT_EQ(platform::SoundServerSockets(), std::vector<std::string>{socket});
    EXPECT_FALSE(platform::SoundServerAnswers());
    listening.PlayVoice(tone);
    EXPECT_FALSE(listening.On());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Нет звукового устройства: звуковой сервер не запущен");

    std::string reason;
    if (!startServer(reason)) GTEST_SKIP() << "PulseAudio cannot start here: " << reason;
    EXPECT_TRUE(platform::SoundServerAnswers());
    startRecording();
    listening.PlayVoice(tone);
    ASSERT_EQ(messages.shown.size(), 1u) << messages.shown.back().text;
    ASSERT_TRUE(listening.On());
    std::this_thread::sleep_for(1000ms);
    listening.StopListening();
    recordFurther(0.5);
    const auto tone2 = findTone(stopRecording());
    EXPECT_GT(tone2.seconds(), 0.6) << "nothing heard from the server started later";
}

}  // namespace
}  // namespace loader
