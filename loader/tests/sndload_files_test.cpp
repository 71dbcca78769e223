// The loader's command line against hostile inputs and outputs, run as a
// separate process with a time limit: a regression that blocks fails here
// instead of hanging the suite.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/hostile_files.h"
#include "voice/voice_file.h"

namespace {

using namespace platform::testing;
namespace fs = std::filesystem;

const std::string kProgram = SNDLOAD_PROGRAM;

class SndloadFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchFolder("sndload-files");
        voice = dir + "/v.trv";
        ASSERT_TRUE(voice::WriteVoiceFile(
            voice, voice::VoiceFileHeader::ForSamples(2000, voice::VoiceEncoding::Adpcm4),
            std::vector<uint8_t>(1000, 0x11)));
        victim = dir + "/victim";
        WriteText(victim, "victim's data");
    }
    void TearDown() override { fs::remove_all(dir); }

    RunResult run(std::vector<std::string> args, RunOptions options = {}) {
        args.insert(args.begin(), kProgram);
        options.timeoutSeconds = 60;
        RunResult r = RunProgram(args, options);
        EXPECT_FALSE(r.timedOut) << "sndload did not finish";
        return r;
    }
    std::string dir, voice, victim;
};

TEST_F(SndloadFiles, BuildNeverReplacesWhatIsNoRegularFile) {
    struct Case {
        const char* what;
        std::function<bool(const std::string& out, const std::string& victim)> make;
    };
    const Case cases[] = {
        {"device node", [](auto& o, auto&) { return MakeNullDevice(o); }},
        {"FIFO", [](auto& o, auto&) { return mkfifo(o.c_str(), 0666) == 0; }},
        {"link to a file", [](auto& o, auto& v) { return symlink(v.c_str(), o.c_str()) == 0; }},
        {"dangling link", [](auto& o, auto& v) { return symlink((v + ".new").c_str(), o.c_str()) == 0; }},
        {"folder", [](auto& o, auto&) { return fs::create_directory(o); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir + "/card.bix";
        fs::remove_all(out);
        if (!c.make(out, victim)) {
            ASSERT_FALSE(IsRoot());
            std::printf("skipped the %s case: making device nodes needs root\n", c.what);
            continue;
        }
        const auto type = fs::symlink_status(out).type();
        const auto before = FolderEntries(dir);
        const RunResult r = run({"build", "--model", "A", voice, "--output", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Файл " + out + " - не обычный файл, заменить его нельзя"),
                  std::string::npos) << r.err;
        EXPECT_EQ(fs::symlink_status(out).type(), type);
        EXPECT_EQ(ReadText(victim), "victim's data");
        EXPECT_EQ(FolderEntries(dir), before);
    }
}

TEST_F(SndloadFiles, BuildIgnoresPlantedTemporariesAndKeepsTheImageOnAFullDisk) {
    const std::string out = dir + "/card.bix";
    // The names an older build used, planted by another user.
    ASSERT_EQ(symlink(victim.c_str(), (out + ".part").c_str()), 0);
    WriteText(out, "older image");
    chmod(out.c_str(), 0604);

    RunOptions full;
    full.fileSizeLimit = 20000;  // a 32 KiB directory does not fit
    RunResult r = run({"build", "--model", "A", voice, "--output", out}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Ошибка записи файла образа"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(out), "older image");
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"card.bix", "card.bix.part", "v.trv", "victim"}));

    r = run({"build", "--model", "A", voice, "--output", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(victim), "victim's data");
    EXPECT_TRUE(fs::is_symlink(out + ".part"));
    struct stat st {};
    ASSERT_EQ(lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0604u);  // the replaced image's permissions
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(fs::file_size(out), 66u * 512);  // directory, then one record of 2 blocks
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"card.bix", "card.bix.part", "v.trv", "victim"}));
}

TEST_F(SndloadFiles, InputsThatWouldBlockSpinOrGrowAreRefused) {
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
    fs::create_directory(dir + "/folder");
    WriteText(dir + "/huge.txt", "");
    fs::resize_file(dir + "/huge.txt", 256u * 1024 * 1024);
    WriteText(dir + "/long.txt", std::string(5000, 'a') + ".trv\n");
    const std::string out = dir + "/card.bix";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"build", "--model", "A", "--list", dir + "/fifo", "--output", out},
         "Список " + dir + "/fifo - не обычный файл"},
        {{"build", "--model", "A", "--list", "/dev/zero", "--output", out},
         "Список /dev/zero - не обычный файл"},
        {{"build", "--model", "A", "--list", "/dev/urandom", "--output", out},
         "Список /dev/urandom - не обычный файл"},
        {{"build", "--model", "A", "--list", dir + "/folder", "--output", out},
         "Список " + dir + "/folder - не обычный файл"},
        {{"build", "--model", "A", "--list", dir + "/huge.txt", "--output", out},
         "Список " + dir + "/huge.txt слишком велик (больше 16 МиБ)"},
        {{"build", "--model", "A", "--list", dir + "/long.txt", "--output", out},
         "Список " + dir + "/long.txt: строка длиннее 4096 байт"},
        {{"build", "--model", "A", dir + "/fifo", "--output", out},
         "Файл " + dir + "/fifo - не обычный файл"},
        {{"build", "--model", "A", "/dev/zero", "--output", out}, "Файл /dev/zero - не обычный файл"},
        {{"inspect", dir + "/fifo"}, "not a regular file or block device"},
        {{"inspect", "/dev/zero"}, "not a regular file or block device"},
        {{"inspect", dir + "/folder"}, "not a regular file or block device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[c.args.size() > 4 ? 4 : 1]);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // What inspect cannot read, or what holds no card image (a blank
    // device), is one line naming it, never a report of nonsense.
    WriteText(dir + "/blank.bix", "");
    fs::resize_file(dir + "/blank.bix", 1024 * 1024);
    const std::pair<std::string, std::string> unreadable[] = {
        {dir + "/folder", "sndload: cannot open " + dir + "/folder"},
        {dir + "/none.bix", "sndload: cannot open " + dir + "/none.bix"},
        {"/dev/zero", "sndload: cannot open /dev/zero"},
        {dir + "/blank.bix", "sndload: " + dir + "/blank.bix: not a card image"},
    };
    for (const auto& [input, message] : unreadable) {
        SCOPED_TRACE(input);
        const RunResult r = run({"inspect", input});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(SndloadFiles, PicturesAreCheckedAndNeverWrittenThroughPlantedLinks) {
    const std::string image = dir + "/card.bix";
    ASSERT_EQ(run({"build", "--model", "B", voice, "--output", image}).status, 0);
    const std::string pictures = dir + "/png";
    fs::create_directory(pictures);
    ASSERT_EQ(symlink(victim.c_str(), (pictures + "/LOGO.png").c_str()), 0);
    RunResult r = run({"inspect", image, "--png", pictures});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("LOGO.png: not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(victim), "victim's data");

    fs::remove(pictures + "/LOGO.png");
    RunOptions full;
    full.fileSizeLimit = 300;  // the first pictures fit, then the disk is full
    r = run({"inspect", image, "--png", pictures}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("pictures written"), std::string::npos) << r.out;
    for (const auto& name : FolderEntries(pictures)) {
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        EXPECT_GT(fs::file_size(pictures + "/" + name), 0u) << name;
    }

    r = run({"inspect", image, "--png", pictures});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("pictures written"), std::string::npos);
}

TEST_F(SndloadFiles, LostStandardOutputAndOddNamesAreReported) {
    const std::string image = dir + "/card.bix";
    ASSERT_EQ(run({"build", "--model", "A", voice, "--output", image}).status, 0);
    RunOptions toFull;
    toFull.stdoutPath = "/dev/full";
    for (const auto& args : {std::vector<std::string>{"inspect", image},
                             std::vector<std::string>{"build", "--model", "A", voice, "--output", image},
                             std::vector<std::string>{"--version"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult r = run(args, toFull);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("sndload: ошибка записи в стандартный вывод"), std::string::npos) << r.err;
    }

    // A newline in a name stays inside its one line of output.
    const std::string odd = dir + "/odd\nname.bix";
    RunResult r = run({"build", "--model", "A", voice, "--output", odd});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir + "/odd\\nname.bix: 1 voices, Тарвел-А\n");
    r = run({"build", "--model", "A", dir + "/none\n.trv", "--output", image});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Ошибка: Файл " + dir + "/none\\n.trv не найден\n");
}

TEST_F(SndloadFiles, BuildRefusesToWriteTheImageOverOneOfItsVoices) {
    const std::string other = dir + "/w.trv";
    fs::copy_file(voice, other);
    ASSERT_EQ(symlink(other.c_str(), (dir + "/link.bix").c_str()), 0);
    ASSERT_EQ(link(other.c_str(), (dir + "/hard.bix").c_str()), 0);
    const std::string original = ReadText(other);
    struct Case {
        std::string output;
        std::vector<std::string> voices;
    };
    const Case cases[] = {
        {other, {voice, other}},
        {dir + "/./w.trv", {voice, other}},
        {dir + "/link.bix", {voice, other}},  // a link named as the output...
        {other, {voice, dir + "/link.bix"}},  // ... or as the voice
        {dir + "/hard.bix", {other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = {"build", "--model", "A"};
        args.insert(args.end(), c.voices.begin(), c.voices.end());
        args.insert(args.end(), {"--output", c.output});
        const auto before = FolderEntries(dir);
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Файл образа " + c.output + " - это голос "), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(other), original);
        EXPECT_EQ(FolderEntries(dir), before);
    }
}

TEST_F(SndloadFiles, AnInterruptedBuildLeavesNoTemporary) {
    // A voice long enough that writing many copies of it takes a while.
    const std::string big = dir + "/big.trv";
    ASSERT_TRUE(voice::WriteVoiceFile(
        big, voice::VoiceFileHeader::ForSamples(4000000, voice::VoiceEncoding::Adpcm4),
        std::vector<uint8_t>(2000000, 0x37)));
    const std::string out = dir + "/card.bix";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::vector<std::string> argv = {kProgram, "build", "--model", "A", "--output", out};
        for (int i = 0; i < 90; ++i) argv.push_back(big);
        const InterruptedRun r = RunAndInterrupt(argv, dir, signal);
        ASSERT_TRUE(r.sawTemporary) << "the build ended before it could be interrupted: " << r.err;
        ASSERT_TRUE(r.ended) << "sndload did not end on the signal";
        // It ends as the signal ends a program, and leaves no temporary behind.
        EXPECT_TRUE(WIFSIGNALED(r.waitStatus) && WTERMSIG(r.waitStatus) == signal) << r.waitStatus;
        EXPECT_EQ(TemporariesIn(dir), 0);
        EXPECT_FALSE(fs::exists(out));
        for (const auto& name : FolderEntries(dir))
            if (name.find(".part") != std::string::npos) fs::remove(dir + "/" + name);
    }
}

// Ctrl+C, SIGTERM or SIGHUP while voices are taken out: the files written so
// far go again, the folder stays empty, and the program ends as the signal
// ends it.
TEST_F(SndloadFiles, AnInterruptedExtractionLeavesTheFolderEmpty) {
    const std::string big = dir + "/big.trv";
    ASSERT_TRUE(voice::WriteVoiceFile(
        big, voice::VoiceFileHeader::ForSamples(4000000, voice::VoiceEncoding::Adpcm4),
        std::vector<uint8_t>(2000000, 0x37)));
    const std::string image = dir + "/card.bix";
    std::vector<std::string> args = {"build", "--model", "A", "--output", image};
    for (int i = 0; i < 90; ++i) args.push_back(big);
    ASSERT_EQ(run(args).status, 0);
    const std::string out = dir + "/voices";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::create_directory(out);
        const InterruptedRun r = RunAndInterrupt({kProgram, "extract", image, "--to", out}, out, signal);
        ASSERT_TRUE(r.sawTemporary) << "the extraction ended before it could be interrupted: " << r.err;
        ASSERT_TRUE(r.ended) << "sndload did not end on the signal";
        EXPECT_TRUE(WIFSIGNALED(r.waitStatus) && WTERMSIG(r.waitStatus) == signal) << r.waitStatus;
        EXPECT_EQ(r.err, "Извлечение прервано\n");
        EXPECT_TRUE(FolderEntries(out).empty());
        fs::remove_all(out);
    }
}

}  // namespace
