/*
 * Runs the card-image command line in-process and checks its exit statuses, its messages and the
 * files it leaves. sndload passes the arguments to RunCardImageCli and captures stdout and stderr
 * through gtest's capture hooks. Build cases exit with 0 on success, 1 when an input file is
 * missing or malformed, and 2 on usage errors, and a failed build leaves neither the output nor
 * its ".part" file. Another test checks the order in which list entries and command-line voices
 * land, by reading the directory's start blocks. The inspect test damages one byte at a time and
 * expects the report to name each problem.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "loader/image/card_layout.h"
#include "loader/image/image_cli.h"
#include "loader/image/tests/test_voices.h"

namespace loader::image {
namespace {

using namespace loader::image::testing;

// The exit status and the captured stdout and stderr text of one run.
struct CliRun {
    int status;
    std::string out, err;
};

// Takes args by value so that argv can point into its strings. Capture starts before the call, and
// both streams are flushed before the text is collected, so output still held in C stdio buffers
// is not lost.
CliRun sndload(std::vector<std::string> args) {
    args.insert(args.begin(), "sndload");
    std::vector<char*> argv;
    // Each pointer aims into a string of args, so args must not change size after this loop.
    for (std::string& a : args) argv.push_back(a.data());
    // argv ends with a null pointer, as main's argv does.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = RunCardImageCli(static_cast<int>(args.size()), argv.data());
    fflush(stdout);
    fflush(stderr);
    CliRun r{status, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
    return r;
}

TEST(CardImageCli, BuildExitStatusesAndNothingLeftBehind) {
    const std::string dir = FreshFolder("cli_build");
    // The Cyrillic file names exercise non-ASCII paths through the whole build.
    const std::string a = WriteAdpcmVoice(dir + "/Утка.trv", 5000);
    const std::string b = WriteAdpcmVoice(dir + "/Гусь.trv", 7000);
    {
        // The block closes these streams, so the files are complete on disk before any run reads
        // them.
        std::ofstream bad(dir + "/bad.trv");
        bad << "RIFF and not a voice";
        std::ofstream cut(dir + "/cut.trv");
        const auto whole = ReadAll(a);
        cut.write(reinterpret_cast<const char*>(whole.data()), 100);  // "TRVL", header cut short
        std::ofstream list(dir + "/set.txt");
        // Leading spaces, CRLF endings, a blank line, a relative name and an absolute path all
        // occur in one list, and the second case expects status 0 for it.
        list << "  Гусь.trv\r\n\r\n" << a << "\r\n";
    }
    const std::string out = dir + "/card.bix";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;  // part of stderr
    };
    // The second case gives the model letter in Cyrillic. Missing, unknown-format and truncated
    // inputs exit with 1, while a bad model, a missing option, no voices, an unknown option and
    // inspect without an image exit with 2.
    const Case cases[] = {
        {{"build", "--model", "B", a, b, "--output", out}, 0, ""},
        {{"build", "--model", "Б", "--list", dir + "/set.txt", "--output", out}, 0, ""},
        {{"build", "--model", "А", a, "--output", out}, 0, ""},
        {{"build", "--model", "A", a, dir + "/none.trv", "--output", out}, 1, "не найден"},
        {{"build", "--model", "A", dir + "/bad.trv", "--output", out}, 1, "неверный формат"},
        {{"build", "--model", "A", dir + "/cut.trv", "--output", out}, 1, "неверный формат"},
        {{"build", "--model", "A", "--list", dir + "/none.txt", "--output", out}, 1, "не найден"},
        {{"build", "--model", "C", a, "--output", out}, 2, "unknown model"},
        {{"build", a, "--output", out}, 2, "--model"},
        {{"build", "--model", "A", a}, 2, "--output"},
        {{"build", "--model", "A", "--output", out}, 2, "no voices"},
        {{"build", "--model", "A", "--frobnicate", a, "--output", out}, 2, "unknown option"},
        {{"inspect"}, 2, "no image"},
    };
    for (const Case& c : cases) {
        // Removing the output first means the Exists check below reflects only this run.
        std::filesystem::remove(out);
        const CliRun r = sndload(c.args);
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line + "-> " + r.err);
        EXPECT_EQ(r.status, c.status);
        // An empty expected message is found at position 0, so the success cases pass whatever
        // stderr holds.
        EXPECT_NE(r.err.find(c.err), std::string::npos);
        // Only a successful build may leave the output file, and the ".part" file must never
        // survive, whether the build passes or fails.
        EXPECT_EQ(Exists(out), c.status == 0);
        EXPECT_FALSE(Exists(out + ".part"));
    }
    // An unknown command gives -1, which is kept apart from the usage status 2.
    EXPECT_EQ(sndload({"play"}).status, -1);
}

TEST(CardImageCli, ListEntriesInOrderBesideTheList) {
    const std::string dir = FreshFolder("cli_list");
    const std::string a = WriteAdpcmVoice(dir + "/a.trv", 1000);  // 1 block
    WriteAdpcmVoice(dir + "/b.trv", 3000);                       // 3 blocks
    {
        std::ofstream list(dir + "/set.txt");
        // "b.trv" is a bare name and resolves in the list's own folder. a is an absolute path.
        list << "b.trv\n" << a << "\n";
    }
    const std::string out = dir + "/card.bix";
    // The list gives b and then a, and a is named again on the command line, so the card holds
    // three voices in the order b, a, a. A repeated voice is accepted.
    ASSERT_EQ(sndload({"build", "--model", "A", "--list", dir + "/set.txt", a, "--output", out})
                  .status, 0);
    const auto img = ReadAll(out);
    // With model A, data starts at block 64. Adding b's 3 blocks and one block for each copy of a
    // gives 69 blocks, which is 35328 bytes.
    ASSERT_EQ(img.size(), (64u + 3 + 1 + 1) * 512);
    // The voice count is a 16-bit field at offset 4.
    EXPECT_EQ(GetUint16(&img[4]), 3u);
    // Directory entries are 16 bytes each, starting at offset 16. The starts are 64 for b, 64 + 3
    // = 67 for the first a, and 68 for the second a.
    EXPECT_EQ(GetUint24(&img[16]), 64u);
    EXPECT_EQ(GetUint24(&img[32]), 67u);
    EXPECT_EQ(GetUint24(&img[48]), 68u);
}

TEST(CardImageCli, InspectReportsAndChecksTheImage) {
    const std::string dir = FreshFolder("cli_inspect");
    const std::string a = WriteAdpcmVoice(dir + "/Утка кряква.trv", 19962);
    const std::string out = dir + "/card.bix";
    ASSERT_EQ(sndload({"build", "--model", "B", a, "--output", out}).status, 0);

    // With --png, inspect also writes the image's pictures as PNG files into the given folder.
    const CliRun good = sndload({"inspect", out, "--png", dir + "/png"});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    // The report must name model B, one voice, six entries and a line per entry, and it must end
    // with the consistency verdict.
    for (const char* line : {"model          Тарвел-Б", "voices         1", "entries        6",
                             "    1  voice        268    19962  Adpcm4    905",
                             "    2  function  code 18", "    7  alarm", "    8  timer",
                             "consistent"})
        EXPECT_NE(good.out.find(line), std::string::npos) << line << "\n" << good.out;
    for (const char* png : {"large_8.png", "small_dot.png", "LOGO.png", "RING.png",
                            "name_001_plain.png", "name_001_framed.png",
                            "function_5_TIMERLABEL_plain.png"})
        EXPECT_TRUE(Exists(dir + "/png/" + png)) << png;

    // Damage the image in ways inspect must notice.
    const auto original = ReadAll(out);
    // One byte to overwrite, and the text the report must then contain.
    struct Damage {
        const char* what;
        std::size_t offset;
        uint8_t value;
        const char* problem;
    };
    // The model B voice starts at block 268, which is 0x10C. Writing 0x0D over its low byte at
    // offset 16 turns it into 269. The last case overwrites the first byte of the record at block
    // 268.
    const Damage damages[] = {
        {"magic", 0, 'X', "no TRVL magic"},
        {"start block", 16, 0x0D, "entry 1: start block 269, expected 268"},
        {"entry count", 6, 9, "fits neither model"},
        {"record prefix", 268 * 512, 0x07, "does not start with the entry"},
    };
    for (const Damage& d : damages) {
        // Each damage is applied to a fresh copy, so only one fault is present per run.
        auto bytes = original;
        bytes[d.offset] = d.value;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before inspect reads them.
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        const CliRun r = sndload({"inspect", out});
        EXPECT_EQ(r.status, 1) << d.what;
        EXPECT_NE(r.out.find(d.problem), std::string::npos) << d.what << "\n" << r.out;
    }
    // Cuts the file to 700 bytes, which is not a whole number of 512-byte blocks.
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(original.data()), 700);
    EXPECT_EQ(sndload({"inspect", out}).status, 1);
    // A named image that does not exist exits with 1, not with the usage status 2.
    EXPECT_EQ(sndload({"inspect", dir + "/missing.bix"}).status, 1);
}

}  // namespace
}  // namespace loader::image
