/*
 * Tests the sndload command line in-process through sndload(), which returns the exit status and
 * the caught stdout and stderr. The tests cover building card images from voice files and lists,
 * inspecting and damaging images, help and version text in two languages, and which arguments open
 * the window. Tables pair arguments with a status: 0 for success, 1 when the work fails and 2 for
 * bad usage. Built images are read back at fixed offsets: the voice count at byte 4, and 16-byte
 * directory entries from byte 16, each starting with its 24-bit start block. One test runs the
 * built program as a separate, unprivileged process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "loader/cli/command_line.h"
#include "loader/cli/commands.h"
#include "loader/cli/tests/cli_run.h"
#include "loader/image/card_layout.h"
#include "loader/image/tests/test_voices.h"
#include "platform/testing/hostile_files.h"
#include "platform/testing/locale_environment.h"
#include "platform/testing/program_run.h"

namespace loader::cli {
namespace {

using namespace loader::image::testing;
using image::GetUint16;
using image::GetUint24;

using testing::CliRun;
using testing::sndload;
using testing::Described;
using testing::ExpectOutcome;

// Every case removes the output first, so the output's existence afterwards shows what that case
// alone did.
TEST(CardImageCli, BuildExitStatusesAndNothingLeftBehind) {
    const std::string dir = FreshFolder("cli_build");
    // Cyrillic file names check that paths pass through as bytes, both on the command line and
    // inside a list.
    const std::string a = WriteAdpcmVoice(dir + "/Утка.trv", 5000);
    const std::string b = WriteAdpcmVoice(dir + "/Гусь.trv", 7000);
    {
        std::ofstream bad(dir + "/bad.trv");
        bad << "RIFF and not a voice";
        std::ofstream cut(dir + "/cut.trv");
        const auto whole = ReadAll(a);
        // Only the first 100 bytes of a real voice are kept, so the mark is right but the header
        // is short, and the case expects the same format error as for bad.trv.
        cut.write(reinterpret_cast<const char*>(whole.data()), 100);  // "TRVL", header cut short
        std::ofstream list(dir + "/set.txt");
        // The list has leading spaces, CRLF endings, a blank line, a bare name and an absolute
        // path; its build case still expects exactly two voices.
        list << "  Гусь.trv\r\n\r\n" << a << "\r\n";
    }
    const std::string out = dir + "/card.bix";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;  // a success: all of stdout; a failure: part of stderr
    };
    // The success line is the output path, the voice count and the model name; the list case must
    // produce the same line as naming both files.
    const std::string twoVoices = out + ": 2 voices, Тарвел-Б\n";
    // Cases with "--model" take "B", "Б", "b" (in "--model=b") and "А" (Cyrillic) as models, while
    // "C" is refused with status 2.
    const Case cases[] = {
        {{"build", "--model", "B", a, b, "--output", out}, 0, twoVoices},
        {{"build", "--model", "Б", "--list", dir + "/set.txt", "--output", out}, 0, twoVoices},
        {{"build", "--model=b", a, b, "-o", out}, 0, twoVoices},
        {{"build", "--model", "А", a, "--output=" + out}, 0, out + ": 1 voices, Тарвел-А\n"},
        {{"build", "--model", "A", a, dir + "/none.trv", "--output", out}, 1, "не найден"},
        {{"build", "--model", "A", dir + "/bad.trv", "--output", out}, 1, "неверный формат"},
        {{"build", "--model", "A", dir + "/cut.trv", "--output", out}, 1, "неверный формат"},
        {{"build", "--model", "A", "--list", dir + "/none.txt", "--output", out}, 1, "не найден"},
        {{"build", "--model", "C", a, "--output", out}, 2, "unknown model"},
        {{"build", a, "--output", out}, 2, "--model"},
        {{"build", "--model", "A", a}, 2, "--output"},
        {{"build", "--model", "A", "--output", out}, 2, "no voices"},
        {{"build", "--model", "A", "--frobnicate", a, "--output", out}, 2, "unknown option --frobnicate"},
        {{"build", "--model", "A", a, "--output"}, 2, "--output needs a file name"},
        {{"build", "--model"}, 2, "--model needs A or B"},
        {{"build", "--model", "A", "--list"}, 2, "--list needs a list file"},
        {{"inspect"}, 2, "no image"},
        {{"inspect", out, out}, 2, "unexpected argument " + out},
        {{"inspect", out, "--png"}, 2, "--png needs a folder"},
        {{"inspect", "-x", out}, 2, "unknown option -x"},
        {{"play"}, 2, "usage: sndload play"},
        {{"--frobnicate"}, 2, "unknown command '--frobnicate'"},
    };
    // Each case must leave no "<out>.part" file, whether it succeeds or fails.
    for (const Case& c : cases) {
        std::filesystem::remove(out);
        const CliRun r = sndload(c.args);
        SCOPED_TRACE(Described(c.args, r));
        ExpectOutcome(r, c.status, c.text);
        // The image exists exactly when the run succeeded: failures of both status 1 and status 2
        // leave no file.
        EXPECT_EQ(Exists(out), c.status == 0);
        EXPECT_FALSE(Exists(out + ".part"));
    }
}

TEST(CardImageCli, ListEntriesInOrderBesideTheList) {
    const std::string dir = FreshFolder("cli_list");
    // Per the comments, 1000 samples fill 1 block and 3000 fill 3, which fixes the start blocks
    // checked below.
    const std::string a = WriteAdpcmVoice(dir + "/a.trv", 1000);  // 1 block
    WriteAdpcmVoice(dir + "/b.trv", 3000);                       // 3 blocks
    {
        std::ofstream list(dir + "/set.txt");
        list << "b.trv\n" << a << "\n";
    }
    const std::string out = dir + "/card.bix";
    // The list comes first and "a" is also named after it, giving the entries b, a, a, in that
    // order.
    ASSERT_EQ(sndload({"build", "--model", "A", "--list", dir + "/set.txt", a, "--output", out})
                  .status, 0);
    const auto img = ReadAll(out);
    // 64 blocks ahead of the first record, then 3 + 1 + 1 blocks of records: 69 blocks, or 35328
    // bytes.
    ASSERT_EQ(img.size(), (64u + 3 + 1 + 1) * 512);
    EXPECT_EQ(GetUint16(&img[4]), 3u);
    // The entry at byte 16 starts at block 64; b's 3 blocks put the next entry at 67 and the one
    // after at 68.
    EXPECT_EQ(GetUint24(&img[16]), 64u);
    EXPECT_EQ(GetUint24(&img[32]), 67u);
    EXPECT_EQ(GetUint24(&img[48]), 68u);
}

// A list's entries are found as the window finds them: a bare name beside
// the list; an entry with folders that names no file is not found, even
// where a voice of its name lies beside the list.
TEST(CardImageCli, ListEntriesWithFoldersGoneAreNotFound) {
    const std::string dir = FreshFolder("cli_moved_list");
    WriteAdpcmVoice(dir + "/a.trv", 1000);
    WriteAdpcmVoice(dir + "/b.trv", 3000);
    // Both lists use bare names with CRLF endings.
    std::ofstream(dir + "/bare.txt") << "b.trv\r\na.trv\r\n";
    // The second entry names a folder that does not exist, while an a.trv still lies beside the
    // list.
    std::ofstream(dir + "/moved.txt") << "b.trv\r\n/home/someone/voices/a.trv\r\n";
    const std::string out = dir + "/card.bix";
    const CliRun bare = sndload({"build", "--model", "A", "--list", dir + "/bare.txt", "--output", out});
    ASSERT_EQ(bare.status, 0) << bare.err;
    const auto img = ReadAll(out);
    EXPECT_EQ(GetUint16(&img[4]), 2u);
    // Entry 2 starts at 67 only if the 3-block b.trv took blocks 64–66, which proves list order
    // was kept.
    EXPECT_EQ(GetUint24(&img[32]), 67u) << "b.trv, three blocks, comes first";

    const CliRun moved = sndload({"build", "--model", "A", "--list", dir + "/moved.txt", "--output", out});
    EXPECT_EQ(moved.status, 1);
    EXPECT_NE(moved.err.find("Файл /home/someone/voices/a.trv не найден"), std::string::npos) << moved.err;
    // The failed build must not replace or truncate the image left by the earlier build.
    EXPECT_EQ(ReadAll(out), img) << "the image stays as it was";
}

// An image the user made read-only stays as it was: the build fails as it
// would where the image cannot be opened for writing. Run as a user, since
// root may write anything.
TEST(CardImageCli, BuildLeavesAnImageTheUserProtected) {
    namespace pt = platform::testing;
    const std::string dir = pt::ScratchFolder("cli_protected");
    // The folder itself is handed to the unprivileged user, so a failure cannot come from the
    // folder.
    pt::GiveToUnprivileged(dir);
    const std::string voice = WriteAdpcmVoice(dir + "/a.trv", 1000);
    const std::string out = dir + "/card.bix";
    pt::WriteText(out, "the user's image");
    pt::GiveToUnprivileged(out);
    ::chmod(out.c_str(), 0444);
    pt::RunOptions options;
    options.unprivileged = true;
    const pt::RunResult r =
        pt::RunProgram({SNDLOAD_PROGRAM, "build", "--model", "A", voice, "--output", out}, options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Ошибка создания файла образа"), std::string::npos) << r.err;
    EXPECT_EQ(pt::ReadText(out), "the user's image");
    // Only the voice and the untouched image remain, so no temporary was left behind.
    EXPECT_EQ(pt::FolderEntries(dir), (std::set<std::string>{"a.trv", "card.bix"}));
    std::filesystem::remove_all(dir);
}

// The tests below check 268 as entry 1's start block for Тарвел-Б, where Тарвел-А's first record
// starts at 64.
TEST(CardImageCli, InspectReportsAndChecksTheImage) {
    const std::string dir = FreshFolder("cli_inspect");
    const std::string a = WriteAdpcmVoice(dir + "/Утка кряква.trv", 19962);
    const std::string out = dir + "/card.bix";
    ASSERT_EQ(sndload({"build", "--model", "B", a, "--output", out}).status, 0);

    // "--png" writes the image's pictures into the given folder; the names checked below are among
    // them.
    const CliRun good = sndload({"inspect", out, "--png", dir + "/png"});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    // Each line is searched anywhere in stdout, so its column spacing must match exactly.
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
    struct Damage {
        const char* what;
        std::size_t offset;
        uint8_t value;
        const char* problem;
    };
    // Each damage is one byte. The start block byte turns 268 into 269, as the expected message
    // shows. Count 9 at byte 6 fits neither model. Byte 268 * 512 is the first byte of the record
    // at block 268.
    const Damage damages[] = {
        {"magic", 0, 'X', "no TRVL magic"},
        {"start block", 16, 0x0D, "entry 1: start block 269, expected 268"},
        {"entry count", 6, 9, "fits neither model"},
        {"record prefix", 268 * 512, 0x07, "does not start with the entry"},
    };
    // Each damage starts from the intact bytes, so only one fault is present at a time.
    for (const Damage& d : damages) {
        auto bytes = original;
        bytes[d.offset] = d.value;
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        const CliRun r = sndload({"inspect", out});
        EXPECT_EQ(r.status, 1) << d.what;
        // Without the magic it is no card image: one error line, no report.
        const std::string& where = d.offset == 0 ? r.err : r.out;
        EXPECT_NE(where.find(d.problem), std::string::npos) << d.what << "\n" << r.out << r.err;
    }
    // An image cut to 700 bytes, then a missing file: both must fail with status 1.
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(original.data()), 700);
    EXPECT_EQ(sndload({"inspect", out}).status, 1);
    EXPECT_EQ(sndload({"inspect", dir + "/missing.bix"}).status, 1);
}

TEST(CardImageCli, TwoListsInTwoFoldersBuildTheirOwnVoices) {
    // Each folder holds a voice "owl.trv" of its own length and a list
    // naming it: each list's entry is the voice beside that list.
    const std::string dir = FreshFolder("cli_two_folders");
    // Both folders hold owl.trv at different lengths, so the image shows which file each list
    // resolved.
    const std::pair<std::string, int32_t> folders[] = {{dir + "/first", 1000}, {dir + "/second", 3000}};
    for (const auto& [folder, samples] : folders) {
        std::filesystem::create_directories(folder);
        WriteAdpcmVoice(folder + "/owl.trv", samples);
        std::ofstream(folder + "/set.txt") << "owl.trv\r\n";
    }
    const std::string out = dir + "/card.bix";
    const CliRun r = sndload({"build", "--model", "A", "--list", dir + "/first/set.txt", "--list",
                              dir + "/second/set.txt", "--output", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto img = ReadAll(out);
    // The 1-block first voice and the 3-block second voice follow the 64 leading blocks: 68 blocks
    // in all.
    ASSERT_EQ(img.size(), (64u + 1 + 3) * 512);
    const uint32_t samples[] = {1000, 3000};
    const uint32_t starts[] = {64, 65};
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(GetUint24(&img[16 * k]), starts[k - 1]);
        // The 24-bit field at entry offset 3 holds the sample count negated modulo 2^24, for
        // example 1000 as 0xFFFC18; subtracting from 0x1000000 and masking gives 1000 back.
        EXPECT_EQ((0x1000000 - GetUint24(&img[16 * k + 3])) & 0xFFFFFF, samples[k - 1]);
    }
}

TEST(CommandLine, HelpAndVersionGoToStdoutAndSucceed) {
    struct Case {
        std::vector<std::string> args;
        const char* start;  // how stdout starts
        const char* part;   // and something it holds
    };
    // "build --model Z -h" still prints help with status 0, so help is answered before the model
    // is checked.
    const Case cases[] = {
        {{"--help"}, "usage: sndload [FILE]...       open the loader window with voice files",
         "sndload inspect ...     "},
        {{"-h"}, "usage: sndload ", "sndload --version       print the version\n"},
        {{"build", "--help"}, "Usage: sndload build [options] [VOICE.trv]...", "--model <A|B>"},
        {{"build", "--model", "Z", "-h"}, "Usage: sndload build", "--output <IMAGE.bix>"},
        {{"inspect", "--help"}, "Usage: sndload inspect [options] IMAGE.bix", "--png <DIR>"},
        {{"--version"}, "sndload 7.1.0.1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const CliRun r = sndload(c.args);
        EXPECT_EQ(r.status, 0);
        // rfind(start, 0) == 0 tests that stdout begins with start.
        EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.part), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// The help of the program and of every verb speaks the user's language:
// Russian under a Russian locale, English otherwise, with the same options
// in both. Bad usage and the verbs' own messages do not change.
TEST(CommandLine, HelpOfEveryVerbInTheUsersLanguage) {
    // Collects each long option name in a help text, so that both languages must offer the same
    // options.
    const auto optionsOf = [](const std::string& text) {
        std::set<std::string> names;
        const std::regex option("--[a-z][a-z-]*");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
            names.insert(it->str());
        return names;
    };
    // The empty verb stands for the program's own help; each command's verb follows it.
    std::vector<std::string> verbs{""};
    for (const Command& command : Commands()) verbs.push_back(command.verb);
    for (const std::string& verb : verbs) {
        SCOPED_TRACE("sndload " + verb + " --help");
        std::vector<std::string> args{"--help"};
        if (!verb.empty()) args.insert(args.begin(), verb);
        CliRun english{}, russian{};
        {
            platform::testing::LocaleEnvironment c("C");
            english = sndload(args);
        }
        {
            platform::testing::LocaleEnvironment ru("ru_RU.UTF-8");
            russian = sndload(args);
        }
        EXPECT_EQ(english.status, 0);
        EXPECT_EQ(russian.status, 0);
        EXPECT_EQ(russian.err, "");
        // The shares allow some Cyrillic in English help and some Latin in Russian help, such as
        // option names and paths.
        EXPECT_LT(platform::testing::CyrillicShare(english.out), 0.15) << english.out;
        EXPECT_GT(platform::testing::CyrillicShare(russian.out), 0.6) << russian.out;
        EXPECT_EQ(optionsOf(russian.out), optionsOf(english.out)) << russian.out;
        if (verb.empty()) {
            EXPECT_EQ(english.out.rfind("usage: sndload [FILE]...", 0), 0u) << english.out;
            EXPECT_EQ(russian.out.rfind("использование: sndload [FILE]...", 0), 0u) << russian.out;
            EXPECT_NE(russian.out.find("               sndload --version       показать версию\n"), std::string::npos)
                << russian.out;
        } else {
            EXPECT_EQ(english.out.rfind("Usage: sndload " + verb + " [options]", 0), 0u) << english.out;
            EXPECT_EQ(russian.out.rfind("Использование: sndload " + verb + " [параметры]", 0), 0u) << russian.out;
            EXPECT_NE(russian.out.find("\nПараметры:\n"), std::string::npos) << russian.out;
            EXPECT_NE(russian.out.find("  -h, --help"), std::string::npos) << russian.out;
        }
    }
    // LC_ALL outweighs LC_MESSAGES, which outweighs LANG.
    platform::testing::LocaleEnvironment ru("ru_RU.UTF-8");
    ::setenv("LC_MESSAGES", "en_GB.UTF-8", 1);
    // The locale set by LocaleEnvironment is ru_RU, but LC_MESSAGES=en_GB makes the help English.
    EXPECT_EQ(sndload({"--help"}).out.rfind("usage:", 0), 0u);
    ::setenv("LC_ALL", "ru_UA.UTF-8", 1);
    EXPECT_EQ(sndload({"--help"}).out.rfind("использование:", 0), 0u);
    // The messages of bad usage stay as they were.
    const CliRun bad = sndload({"build", "--frobnicate"});
    // Even under a Russian LC_ALL, the bad-usage message stays English and starts the same way.
    EXPECT_EQ(bad.err.rfind("sndload: unknown option --frobnicate\n", 0), 0u) << bad.err;
}

TEST(CommandLine, OnlyQtWindowOptionsOpenTheWindow) {
    struct Case {
        std::vector<const char*> args;
        bool window;
    };
    // Qt window options, with or without "--" or "=", and file names open the window. A "-style"
    // with no value, an unknown option, a flag of our own, or any verb keeps it closed.
    const Case cases[] = {
        {{}, true},
        {{"-style", "fusion"}, true},
        {{"-platform", "offscreen", "-reverse"}, true},
        {{"--style=fusion"}, true},
        {{"-bg", "red"}, true},
        {{"-fg=white", "--font", "Sans"}, true},
        {{"--window"}, false},
        {{"-style"}, false},
        {{"build"}, false},
        {{"--help"}, false},
        {{"--version"}, false},
        {{"--frobnicate"}, false},
        {{"owl.trv"}, true},  // files to open in the window
        {{"-style", "fusion", "owl.trv", "set.txt"}, true},
        {{"-style", "fusion", "build"}, false},
    };
    for (const Case& c : cases) {
        // Args is built from the C strings, as the program would receive them from main.
        const Args args(c.args.begin(), c.args.end());
        EXPECT_EQ(OpensWindow(args), c.window) << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace loader::cli
