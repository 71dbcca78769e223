// sndload play: usage and the files it refuses, without a sound server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "loader/cli/tests/cli_run.h"
#include "voice/voice_file.h"

namespace loader::cli {
namespace {

namespace fs = std::filesystem;

class PlayCommand : public ::testing::Test {
protected:
    // Each test gets its own folder, named by process id and test name, so runs side by side do
    // not share files.
    PlayCommand() {
        dir = fs::temp_directory_path() / ("play_command_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // remove_all takes the folder and every file a test wrote into it.
    ~PlayCommand() override { fs::remove_all(dir); }

    // The args are taken by value, so putting the verb in front leaves the caller's list alone;
    // out and err keep the last run's texts for the checks that follow.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "play");
        const auto r = testing::sndload(args);
        out = r.out;
        err = r.err;
        return r.status;
    }
    // The temporary ofstream is closed at the end of its statement, so the file is complete before
    // its path is returned.
    std::string file(const std::string& name, const std::string& bytes) {
        const auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir;
    std::string out, err;
};

TEST_F(PlayCommand, HelpAndBadUsage) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(out.rfind("Usage: sndload play [options] VOICE.trv", 0), 0u) << out;
    EXPECT_NE(out.find("--seconds <S>"), std::string::npos) << out;
    EXPECT_TRUE(err.empty());

    // In turn: no voice, two voices, --seconds without a value, not a number, a number with a
    // unit, zero, a negative number, and an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"a.trv", "b.trv"},
        {"a.trv", "--seconds"},
        {"a.trv", "--seconds", "abc"},
        {"a.trv", "--seconds", "2s"},
        {"a.trv", "--seconds", "0"},
        {"a.trv", "--seconds", "-1"},
        {"a.trv", "--loud"},
    };
    for (const auto& args : bad) {
        EXPECT_EQ(run(args), 2) << ::testing::PrintToString(args);
        EXPECT_NE(err.find("usage:"), std::string::npos);
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(PlayCommand, FilesThatCannotBePlayed) {
    // cut keeps only the first 100 bytes of a valid 10-sample header; neg.trv has a sample count
    // of -3 followed by four bytes.
    auto header = voice::VoiceFileHeader::ForSamples(10, voice::VoiceEncoding::Pcm16);
    const auto whole = header.toBytes();
    header.sampleCount = -3;
    const auto negative = header.toBytes();
    struct Case {
        const char* what;
        std::string path;
        std::string message;
    };
    const std::string missing = (dir / "gone.trv").string();
    // 600 bytes of text, with no voice header in them.
    const std::string text = file("list.txt", std::string(600, 'x'));
    const std::string cut = file("cut.trv", std::string(whole.begin(), whole.begin() + 100));
    const std::string damaged = file("neg.trv", std::string(negative.begin(), negative.end()) + "abcd");
    const Case cases[] = {
        {"missing", missing, "sndload play: Cannot open file " + missing + "\n"},
        {"folder", dir.string(), "sndload play: Cannot open file " + dir.string() + "\n"},
        {"no voice file", text, "sndload play: Файл " + text + " - неверный формат\n"},
        {"header cut short", cut, "sndload play: Файл " + cut + " - неверный формат\n"},
        {"negative sample count", damaged, "sndload play: Файл " + damaged + " - неверный формат\n"},
    };
    // Each case must exit 1 with exactly that one line on stderr: a missing file and a folder
    // cannot be opened, and the other files are read but have the wrong format.
    for (const auto& c : cases) {
        EXPECT_EQ(run({c.path}), 1) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
}

}  // namespace
}  // namespace loader::cli
