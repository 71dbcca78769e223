// One grammar for every verb of `sndload`: the three ways of giving an
// option's value mean the same, --help answers on stdout, an unknown option
// is bad usage with the verb's usage, and a name holding control characters
// is printed escaped. File names in an old 8-bit encoding reach the file
// system as the bytes they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "loader/card/tests/fake_sysroot.h"
#include "loader/cli/command.h"
#include "loader/cli/tests/cli_run.h"
#include "loader/image/tests/test_voices.h"

namespace loader::cli {
namespace {

using namespace loader::image::testing;
using testing::CliRun;
using testing::sndload;

class GrammarTest : public ::testing::Test {
protected:
    GrammarTest() : dir(FreshFolder("cli_grammar")), tree(card::testing::ScratchFolder("cli_grammar_tree")) {
        tree.addDisk({.name = "sdb", .sectors = 99 * 2048, .devNumber = "8:16", .vendor = "Kingston"});
        voice = WriteAdpcmVoice(dir + "/a.trv", 3000);
        imageA = dir + "/a.bix";
        imageB = dir + "/b.bix";
        EXPECT_EQ(sndload({"build", "--model", "A", voice, "--output", imageA}).status, 0);
        EXPECT_EQ(sndload({"build", "--model", "B", voice, "--output", imageB}).status, 0);
    }

    // One verb: an option with its value, the other arguments, and what the
    // command does with them, whichever way the option is written.
    struct Verb {
        std::string verb, option, value;
        std::vector<std::string> rest;
        int status;
        std::string text;  // part of what it prints
        // Arguments naming something with control characters in its name,
        // and how the name is printed.
        std::vector<std::string> hostile;
        std::string escaped;
    };
    std::vector<Verb> verbs() {
        const std::string root = tree.root();
        const std::string bad = "x\n\x1b[2Jy";
        const std::string shown = "x\\n\\x1b[2Jy";
        return {
            // A value with '=' in it is whole in every form: "--output=x=y.bix".
            {"build", "output", dir + "/x=y.bix", {"--model", "A", voice}, 0, "/x=y.bix: 1 voices, Тарвел-А\n",
             {"--model", "A", dir + "/" + bad + ".trv", "--output", dir + "/o.bix"}, shown + ".trv"},
            {"inspect", "png", dir + "/png", {imageB}, 0, "pictures written to",
             {dir + "/" + bad + ".bix"}, shown + ".bix"},
            {"play", "seconds", "0.2", {dir + "/gone.trv"}, 1, "sndload play: Cannot open file",
             {dir + "/" + bad + ".trv"}, shown + ".trv"},
            {"devices", "sysroot", root, {}, 0, "sdb\t/dev/sdb\t99 Мбайт\tKingston SD Reader\t-\n", {"--sysroot", root, bad},
             "unexpected argument " + shown},
            {"write", "device", "sdb", {"--sysroot", root, imageA, "--yes"}, 1,
             "/dev/sdb: не записано: Устройство недоступно",
             {"--sysroot", root, "--device", bad, imageA, "--yes"}, shown + ": не карта памяти"},
            {"check", "device", "sdx", {"--sysroot", root}, 1, "sdx: не карта памяти",
             {"--sysroot", root, "--device", bad}, shown + ": не карта памяти"},
            {"read", "device", "sdx", {"--sysroot", root, dir + "/r.bix"}, 1, "sdx: не карта памяти",
             {"--sysroot", root, "--device", bad, dir + "/r.bix"}, shown + ": не карта памяти"},
            {"extract", "to", dir + "/voices", {imageA}, 0, ": 1 voices, Тарвел-А\n",
             {dir + "/" + bad + ".bix", "--to", dir + "/v"}, shown + ".bix"},
        };
    }

    std::string dir;
    card::testing::FakeSysroot tree;
    std::string voice, imageA, imageB;
};

TEST_F(GrammarTest, EveryVerbTakesEveryFormAndEscapesWhatItPrints) {
    const auto all = verbs();
    ASSERT_EQ(all.size(), Commands().size()) << "a verb without its row";
    for (const Verb& v : all) {
        SCOPED_TRACE(v.verb);
        const std::vector<std::vector<std::string>> forms = {
            {"--" + v.option, v.value}, {"--" + v.option + "=" + v.value}, {"-" + v.option, v.value}};
        int k = 0;
        for (const auto& form : forms) {
            std::vector<std::string> args{v.verb};
            args.insert(args.end(), form.begin(), form.end());
            args.insert(args.end(), v.rest.begin(), v.rest.end());
            // A new folder for the voices each time: extract wants one.
            if (v.verb == "extract") args[args.size() - 1 - v.rest.size()] += std::to_string(k++);
            const CliRun r = sndload(args);
            SCOPED_TRACE(::testing::PrintToString(args) + " -> " + r.err);
            EXPECT_EQ(r.status, v.status);
            EXPECT_NE((r.out + r.err).find(v.text), std::string::npos) << r.out;
        }

        const CliRun help = sndload({v.verb, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: sndload " + v.verb, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--" + v.option), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");

        const CliRun unknown = sndload({v.verb, "--frobnicate"});
        EXPECT_EQ(unknown.status, 2);
        EXPECT_EQ(unknown.err.rfind("sndload: unknown option --frobnicate\nusage: sndload " + v.verb, 0), 0u)
            << unknown.err;
        EXPECT_EQ(unknown.out, "");

        std::vector<std::string> hostile{v.verb};
        hostile.insert(hostile.end(), v.hostile.begin(), v.hostile.end());
        const CliRun named = sndload(hostile);
        EXPECT_NE(named.status, 0);
        EXPECT_NE((named.out + named.err).find(v.escaped), std::string::npos) << named.out << named.err;
        EXPECT_EQ((named.out + named.err).find('\x1b'), std::string::npos) << named.out << named.err;
    }
}

// Every verb declares the arguments that are no options, and the parser
// counts them: one missing or one too many is one line naming it, then the
// verb's usage, exit 2, nothing done.
TEST_F(GrammarTest, EveryVerbChecksHowManyArgumentsItGets) {
    const std::string root = tree.root();
    const std::string out = dir + "/none";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"inspect"}, "no image given"},
        {{"inspect", imageA, imageB}, "unexpected argument " + imageB},
        {{"play", "--seconds", "1"}, "no voice file given"},
        {{"play", voice, "x\x1b[2J"}, "unexpected argument x\\x1b[2J"},
        {{"devices", "--sysroot", root, "sdb"}, "unexpected argument sdb"},
        {{"write", "--sysroot", root, "--device", "sdb", "--yes"}, "no image given"},
        {{"write", "--sysroot", root, "--device", "sdb", imageA, imageB, "--yes"}, "unexpected argument " + imageB},
        {{"read", "--sysroot", root, "--device", "sdb"}, "no image file given"},
        {{"read", "--sysroot", root, "--device", "sdb", out, out + "2"}, "unexpected argument " + out + "2"},
        {{"extract", imageA, imageB, "--to", out}, "unexpected argument " + imageB},
    };
    for (const auto& c : cases) {
        const CliRun r = sndload(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args) + " -> " + r.err);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("sndload: " + c.message + "\nusage: sndload " + c.args.front() + " ", 0), 0u);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(out + "2"));
}

// Old names in Windows-1251 are no UTF-8: each reaches the file system as
// it is, so two of them never land on one file.
TEST_F(GrammarTest, NamesThatAreNoUtf8AreCarriedAsBytes) {
    const std::string owl = dir + "/\xD1\xEE\xE2\xE0.trv";      // "Сова" in Windows-1251
    const std::string bird = dir + "/\xCF\xF2\xE8\xF6\xE0.bix";  // "Птица"
    const std::string cat = dir + "/\xCA\xEE\xF8\xEA\xE0.bix";   // "Кошка"
    std::filesystem::copy_file(voice, owl);
    // Printed, they are shown byte by byte: no terminal takes them apart.
    for (const auto& [image, shown] : {std::pair{bird, dir + "/\\xcf\\xf2\\xe8\\xf6\\xe0.bix"},
                                       std::pair{cat, dir + "/\\xca\\xee\\xf8\\xea\\xe0.bix"}}) {
        const CliRun r = sndload({"build", "--model", "A", owl, "--output=" + image});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, shown + ": 1 voices, Тарвел-А\n");
    }
    EXPECT_TRUE(Exists(bird));
    EXPECT_TRUE(Exists(cat));
    const CliRun r = sndload({"extract", bird, "--to", dir + "/\xC3\xEE\xEB\xEE\xF1\xE0"});  // "Голоса"
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Exists(dir + "/\xC3\xEE\xEB\xEE\xF1\xE0/01.trv"));
}

}  // namespace
}  // namespace loader::cli
