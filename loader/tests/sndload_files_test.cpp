// The loader's command line against hostile inputs and outputs, the program
// run as a separate process with a time limit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/hostile_files.h"
#include "platform/testing/program_run.h"
#include "voice/voice_file.h"

namespace {

using namespace platform::testing;
namespace fs = std::filesystem;

// Each test runs the program given as SNDLOAD_PROGRAM in its own folder dir. SetUp writes v.trv,
// with 2000 ADPCM samples and 1000 data bytes (half a byte a sample), and victim, whose text every
// test checks afterwards.
class SndloadFiles : public ProgramTest {
protected:
    SndloadFiles() : ProgramTest(SNDLOAD_PROGRAM, "sndload-files") {}
    void SetUp() override {
        ProgramTest::SetUp();
        voice = dir + "/v.trv";
        ASSERT_TRUE(voice::WriteVoiceFile(
            voice, voice::VoiceFileHeader::ForSamples(2000, voice::VoiceEncoding::Adpcm4),
            std::vector<uint8_t>(1000, 0x11)));
        victim = dir + "/victim";
        WriteText(victim, "victim's data");
    }
    // A build into out of many copies of a long voice: writing it takes a
    // while, time enough to interrupt it.
    std::vector<std::string> longBuild(const std::string& out) {
        // 4,000,000 samples make 2,000,000 bytes, and 90 copies give a build of about 180 MB.
        const std::string big = dir + "/big.trv";
        EXPECT_TRUE(voice::WriteVoiceFile(
            big, voice::VoiceFileHeader::ForSamples(4000000, voice::VoiceEncoding::Adpcm4),
            std::vector<uint8_t>(2000000, 0x37)));
        std::vector<std::string> args = {"build", "--model", "A", "--output", out};
        for (int i = 0; i < 90; ++i) args.push_back(big);
        return args;
    }
    std::string voice, victim;
};

class SndloadImageTarget : public SndloadFiles, public ::testing::WithParamInterface<HostileName> {};

// Each parameter places at out something that is not a regular file. The build must fail with the
// message, and afterwards the type of out, the victim's text and the folder's entries must be
// unchanged, so no temporary is left behind.
TEST_P(SndloadImageTarget, BuildNeverReplacesWhatIsNoRegularFile) {
    PLACE_HOSTILE_NAME(out, GetParam(), dir + "/card.bix", victim);
    const auto type = fs::symlink_status(out).type();
    const auto before = FolderEntries(dir);
    const RunResult r = run({"build", "--model", "A", voice, "--output", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Файл " + out + " - не обычный файл, заменить его нельзя"), std::string::npos) << r.err;
    EXPECT_EQ(fs::symlink_status(out).type(), type);
    EXPECT_EQ(ReadText(victim), "victim's data");
    EXPECT_EQ(FolderEntries(dir), before);
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, SndloadImageTarget, ::testing::ValuesIn(HostileTargets()), HostileRowName());

// Here card.bix.part is a planted link to victim, and the existing image has mode 0604.
TEST_F(SndloadFiles, BuildIgnoresPlantedTemporariesAndKeepsTheImageOnAFullDisk) {
    const std::string out = dir + "/card.bix";
    // The names an older build used, planted by another user.
    ASSERT_EQ(symlink(victim.c_str(), (out + ".part").c_str()), 0);
    WriteText(out, "older image");
    chmod(out.c_str(), 0604);

    RunOptions full;
    full.fileSizeLimit = 20000;  // a 32 KiB directory does not fit
    // Under a 20000-byte file limit the write fails: the old image stays and no new entry appears.
    RunResult r = run({"build", "--model", "A", voice, "--output", out}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Ошибка записи файла образа"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(out), "older image");
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"card.bix", "card.bix.part", "v.trv", "victim"}));

    // The second build succeeds without touching the planted link or victim. The image is replaced
    // as a regular file that keeps mode 0604 and belongs to the effective user.
    r = run({"build", "--model", "A", voice, "--output", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(victim), "victim's data");
    EXPECT_TRUE(fs::is_symlink(out + ".part"));
    struct stat st {};
    ASSERT_EQ(lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0604u);  // the replaced image's permissions
    EXPECT_EQ(st.st_uid, geteuid());
    // 64 blocks of 512 make the 32 KiB directory. The voice's 4-byte prefix plus 1000 data bytes,
    // 1004 in all, fill 2 blocks: 66 × 512.
    EXPECT_EQ(fs::file_size(out), 66u * 512);  // directory, then one record of 2 blocks
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"card.bix", "card.bix.part", "v.trv", "victim"}));
}

class SndloadInput : public SndloadFiles, public ::testing::WithParamInterface<HostileName> {};

// A list, a voice or an image that would block, spin or is no file at all.
TEST_P(SndloadInput, ThatWouldBlockOrNeverEndIsRefused) {
    // The same hostile name is given once as the list and once as a voice. A folder given as a
    // voice reads as not found, anything else as no regular file, and no image is ever created.
    const HostileName& row = GetParam();
    PLACE_HOSTILE_NAME(in, row, dir + "/hostile", victim);
    const std::string out = dir + "/card.bix";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"build", "--model", "A", "--list", in, "--output", out}, "Список " + in + " - не обычный файл"},
        // A folder is simply no voice file.
        {{"build", "--model", "A", in, "--output", out},
         "Файл " + in + (row.folder ? " не найден" : " - не обычный файл")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3]);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // What inspect cannot read is one line naming it, never a report of
    // nonsense.
    const RunResult r = run({"inspect", in});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sndload: cannot open " + in + ": not a regular file or block device\n");
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, SndloadInput, ::testing::ValuesIn(RefusedInputs()), HostileRowName());

// huge.txt is a 256 MiB file, over the 16 MiB limit. long.txt holds one line of 5004 bytes, over
// 4096. Both are refused before any image is written.
TEST_F(SndloadFiles, ListsThatWouldGrowWithoutEndAreRefused) {
    WriteText(dir + "/huge.txt", "");
    fs::resize_file(dir + "/huge.txt", 256u * 1024 * 1024);
    WriteText(dir + "/long.txt", std::string(5000, 'a') + ".trv\n");
    const std::string out = dir + "/card.bix";
    const std::pair<std::string, std::string> cases[] = {
        {dir + "/huge.txt", "Список " + dir + "/huge.txt слишком велик (больше 16 МиБ)"},
        {dir + "/long.txt", "Список " + dir + "/long.txt: строка длиннее 4096 байт"},
    };
    for (const auto& [list, err] : cases) {
        SCOPED_TRACE(list);
        const RunResult r = run({"build", "--model", "A", "--list", list, "--output", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(SndloadFiles, InspectNamesWhatHoldsNoImageInOneLine) {
    // A missing file, or what holds no card image (a blank device), is one
    // line naming it, never a report of nonsense figures.
    WriteText(dir + "/blank.bix", "");
    // A 1 MiB file of zeros holds no image; the message must start the error output and be its
    // only line.
    fs::resize_file(dir + "/blank.bix", 1024 * 1024);
    const std::pair<std::string, std::string> unreadable[] = {
        {dir + "/none.bix", "sndload: cannot open " + dir + "/none.bix"},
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

// A model B image is built first. A planted LOGO.png link to victim must stop the export with an
// error and leave victim untouched.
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
    // After a full disk no .part file and no empty picture may remain, and the success line is
    // missing. A third run with room writes all the pictures again.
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
    // Output lost to /dev/full must make each of inspect, build and --version fail with status 1
    // and say so on the error output.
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

// Each case makes the output the same file as one of the voices: by the same path, through "/./",
// through a symbolic link on either side, or through a hard link. Every build must be refused with
// the voice file and the folder unchanged.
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

// For each of three signals a long build is interrupted. It must leave no temporary and no image,
// and any leftovers are removed before the next signal.
TEST_F(SndloadFiles, AnInterruptedBuildLeavesNoTemporary) {
    const std::string out = dir + "/card.bix";
    const std::vector<std::string> args = longBuild(out);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // It ends as the signal ends a program, and leaves no temporary behind.
        ASSERT_TRUE(interruptedBy(signal, args, dir));
        EXPECT_EQ(TemporariesIn(dir), 0);
        EXPECT_FALSE(fs::exists(out));
        RemoveTemporaries(dir);
    }
}

// Ctrl+C, SIGTERM or SIGHUP while voices are taken out: the files written so
// far go again, the folder stays empty, and the program ends as the signal
// ends it.
TEST_F(SndloadFiles, AnInterruptedExtractionLeavesTheFolderEmpty) {
    // The image is built once from longBuild so that extracting it takes long enough to interrupt.
    // The output folder is made again for each signal and must be empty after the run, with
    // exactly "Извлечение прервано" on the error output.
    const std::string image = dir + "/card.bix";
    ASSERT_EQ(run(longBuild(image)).status, 0);
    const std::string out = dir + "/voices";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::create_directory(out);
        InterruptedRun r;
        ASSERT_TRUE(interruptedBy(signal, {"extract", image, "--to", out}, out, &r));
        EXPECT_EQ(r.err, "Извлечение прервано\n");
        EXPECT_TRUE(FolderEntries(out).empty());
        fs::remove_all(out);
    }
}

}  // namespace
