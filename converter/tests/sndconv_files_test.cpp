// The converter's command line against hostile inputs and outputs, run as a
// separate process with a time limit: a regression that blocks fails here
// instead of hanging the suite.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/tests/wav_fixture.h"
#include "platform/testing/hostile_files.h"

namespace {

using namespace platform::testing;
namespace fs = std::filesystem;

const std::string kProgram = SNDCONV_PROGRAM;

class SndconvFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchFolder("sndconv-files");
        wav = dir + "/rec.wav";
        writeBytes(wav, converter::test::SimpleWav(std::vector<int16_t>(30000, 1000)));
        victim = dir + "/victim";
        WriteText(victim, "victim's data");
    }
    void TearDown() override { fs::remove_all(dir); }

    static void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        WriteText(path, std::string(bytes.begin(), bytes.end()));
    }
    RunResult run(std::vector<std::string> args, RunOptions options = {}) {
        args.insert(args.begin(), kProgram);
        options.timeoutSeconds = 60;
        RunResult r = RunProgram(args, options);
        EXPECT_FALSE(r.timedOut) << "sndconv did not finish";
        return r;
    }
    std::string dir, wav, victim;
};

class SndconvVoiceTarget : public SndconvFiles, public ::testing::WithParamInterface<HostileName> {};

TEST_P(SndconvVoiceTarget, IsNeverWrittenThroughWhenItIsNoRegularFile) {
    const HostileName& row = GetParam();
    std::string out;
    const std::string notMade = PlaceHostileName(row, dir + "/rec.TRV", victim, &out);
    if (!notMade.empty()) {
        ASSERT_FALSE(IsRoot()) << notMade;
        GTEST_SKIP() << notMade;
    }
    const auto type = fs::symlink_status(out).type();
    const auto before = FolderEntries(dir);
    const RunResult r = run({wav});
    EXPECT_EQ(r.status, 1);
    // Where a folder stands, no voice file can be made at all.
    EXPECT_EQ(r.err, (row.folder ? "Не могу создать файл: " : "Не обычный файл, заменить нельзя: ") + out + "\n");
    EXPECT_EQ(fs::symlink_status(out).type(), type);
    EXPECT_EQ(ReadText(victim), "victim's data");
    EXPECT_EQ(FolderEntries(dir), before);
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, SndconvVoiceTarget, ::testing::ValuesIn(HostileTargets()), HostileRowName());

class SndconvRecording : public SndconvFiles, public ::testing::WithParamInterface<HostileName> {};

TEST_P(SndconvRecording, ThatWouldBlockOrNeverEndIsRefused) {
    const HostileName& row = GetParam();
    std::string in;
    const std::string notMade = PlaceHostileName(row, dir + "/hostile.wav", victim, &in);
    if (!notMade.empty()) {
        ASSERT_FALSE(IsRoot()) << notMade;
        GTEST_SKIP() << notMade;
    }
    const RunResult r = run({in});
    EXPECT_EQ(r.status, 1);
    // A folder is simply no recording; the rest are named for what they are.
    EXPECT_EQ(r.err, (row.folder ? "Файл не найден: " : "Не обычный файл: ") + in + "\n");
    EXPECT_EQ(r.out, "Конвертировано 0 файлов из 1\n");
    EXPECT_FALSE(fs::exists(dir + "/hostile.TRV"));
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, SndconvRecording, ::testing::ValuesIn(RefusedInputs()), HostileRowName());

TEST_F(SndconvFiles, FullDiskKeepsTheOlderVoiceAndTheCutRecordingKeepsItsPart) {
    const std::string out = dir + "/rec.TRV";
    WriteText(out, "older voice");
    chmod(out.c_str(), 0640);
    RunOptions full;
    full.fileSizeLimit = 20000;
    RunResult r = run({wav}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Ошибка записи файла: " + out + "\n");
    EXPECT_EQ(ReadText(out), "older voice");
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"rec.wav", "rec.TRV", "victim"}));

    // A recording that ends early: what was there becomes the voice, written
    // the same safe way, with the older file's permissions.
    auto cut = converter::test::SimpleWav(std::vector<int16_t>(30000, 1000));
    cut.resize(cut.size() - 1000);
    writeBytes(wav, cut);
    r = run({wav});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Неожиданный конец файла: " + wav + "\n");
    struct stat st {};
    ASSERT_EQ(lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(uint64_t(st.st_size), 512u + 2 * (30000 - 1 - 500));
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"rec.wav", "rec.TRV", "victim"}));
}

TEST_F(SndconvFiles, LostStandardOutputAndOddNamesAreReported) {
    RunOptions toFull;
    toFull.stdoutPath = "/dev/full";
    RunResult r = run({wav}, toFull);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sndconv: ошибка записи в стандартный вывод"), std::string::npos) << r.err;
    r = run({"--help"}, toFull);
    EXPECT_EQ(r.status, 1);

    const std::string odd = dir + "/odd\nname.wav";
    r = run({odd});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Файл не найден: " + dir + "/odd\\nname.wav\n");
}

TEST_F(SndconvFiles, AnInterruptedConversionLeavesNoTemporary) {
    // A long recording of silence (a sparse file): converting it takes a while.
    const std::string longWav = dir + "/long.wav";
    const uint32_t samples = 150'000'000;
    std::vector<uint8_t> head = converter::test::SimpleWav({});
    head[40] = uint8_t(samples * 2);
    head[41] = uint8_t((samples * 2) >> 8);
    head[42] = uint8_t((samples * 2) >> 16);
    head[43] = uint8_t((samples * 2) >> 24);
    writeBytes(longWav, head);
    fs::resize_file(longWav, head.size() + uint64_t{samples} * 2);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const InterruptedRun r = RunAndInterrupt({kProgram, longWav}, dir, signal);
        ASSERT_TRUE(r.sawTemporary) << "the conversion ended before it could be interrupted: " << r.err;
        ASSERT_TRUE(r.ended) << "sndconv did not end on the signal";
        EXPECT_TRUE(WIFSIGNALED(r.waitStatus) && WTERMSIG(r.waitStatus) == signal) << r.waitStatus;
        EXPECT_EQ(TemporariesIn(dir), 0);
        EXPECT_FALSE(fs::exists(dir + "/long.TRV"));
        for (const auto& name : FolderEntries(dir))
            if (name.find(".part") != std::string::npos) fs::remove(dir + "/" + name);
    }
}

// The decoders' own notes never reach stderr: each damaged recording is the
// converter's one line, also with several converted at once.
TEST_F(SndconvFiles, DamagedRecordingsAreOneLineEach) {
    const std::string mp3 = dir + "/noise.mp3";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i anoisesrc=duration=5:sample_rate=44100 "
                           "-ac 2 -c:a libmp3lame '" + mp3 + "'").c_str()),
              0);
    const std::string bytes = ReadText(mp3);
    std::string damaged = bytes;
    for (std::size_t i = damaged.size() / 3; i < damaged.size() / 3 + 3000; ++i) damaged[i] = char(i * 37);
    WriteText(dir + "/damaged.mp3", damaged);
    WriteText(dir + "/cut.mp3", bytes.substr(0, bytes.size() / 2));
    WriteText(dir + "/sync.mp3", std::string("\xff\xfb\x90\x64") + std::string(96, '\0'));
    const RunResult r = run({"--any-input", "--jobs", "2", dir + "/damaged.mp3", dir + "/cut.mp3",
                             dir + "/sync.mp3", mp3});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Неверный формат файла: " + dir + "/damaged.mp3\n" +
                         "Неожиданный конец файла: " + dir + "/cut.mp3\n" +
                         "Неверный формат файла: " + dir + "/sync.mp3\n");
    EXPECT_EQ(r.out, "Конвертировано 1 файлов из 4\n");
}

}  // namespace
