#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "converter/cli.h"
#include "converter/tests/wav_fixture.h"

namespace converter::test {
namespace {

class CliTest : public ConverterTest {
protected:
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return RunConverterCli(args, out, err);
    }
    std::string lastOutLine() const {
        std::string text = out.str();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    }
    std::optional<voice::VoiceFile> voiceOf(const std::string& name) {
        return voice::ReadVoiceFile(path(name));
    }

    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(CliTest, ConvertsWithChosenEncodingAndGate) {
    const std::string a = write("a.wav", SimpleWav({0, 5, 5, 5, 5, 900}));
    EXPECT_EQ(run({a}), 0);
    EXPECT_EQ(lastOutLine(), "Конвертировано 1 файлов из 1");
    EXPECT_EQ(err.str(), "");
    auto vf = voiceOf("a.TRV");
    ASSERT_TRUE(vf);
    EXPECT_EQ(vf->header.encoding, uint8_t(voice::VoiceEncoding::Pcm16));  // the default
    EXPECT_EQ(voice::DecodeVoiceData(vf->data, 5, 2), (std::vector<int16_t>{5, 5, 5, 5, 900}));

    for (const auto& args : {std::vector<std::string>{"--encoding", "pcm16", "--gate", "127:2", a},
                             std::vector<std::string>{"--gate=127:2", "--encoding=pcm16", a}}) {
        EXPECT_EQ(run(args), 0);
        vf = voiceOf("a.TRV");
        ASSERT_TRUE(vf);
        EXPECT_EQ(voice::DecodeVoiceData(vf->data, 5, 2), (std::vector<int16_t>{5, 5, 0, 0, 900}));
    }
    const struct {
        const char* name;
        voice::VoiceEncoding encoding;
    } encodings[] = {{"adpcm4", voice::VoiceEncoding::Adpcm4},
                     {"pcm8", voice::VoiceEncoding::Pcm8},
                     {"pcm16", voice::VoiceEncoding::Pcm16}};
    for (const auto& e : encodings) {
        EXPECT_EQ(run({"--encoding", e.name, a}), 0);
        vf = voiceOf("a.TRV");
        ASSERT_TRUE(vf);
        EXPECT_EQ(vf->header.encoding, uint8_t(e.encoding)) << e.name;
        EXPECT_EQ(vf->header.dataLength, voice::DataLengthFor(5, e.encoding)) << e.name;
    }
}

TEST_F(CliTest, FailuresAreOneStderrLineEachAndTheExitCodeTellsThem) {
    const std::string good = write("good.wav", SimpleWav({0, 1, 2}));
    const std::string bad = write("bad.wav", {'x'});
    const std::string missing = path("missing.wav");

    EXPECT_EQ(run({bad, missing, good}), 1);
    EXPECT_EQ(err.str(), "Не Wav-файл: " + bad + "\nФайл не найден: " + missing + "\n");
    EXPECT_EQ(lastOutLine(), "Конвертировано 1 файлов из 3");
    EXPECT_TRUE(std::filesystem::exists(path("good.TRV")));

    std::filesystem::remove(path("good.TRV"));
    EXPECT_EQ(run({"--stop-on-error", bad, missing, good}), 1);
    EXPECT_EQ(err.str(), "Не Wav-файл: " + bad + "\n");
    EXPECT_EQ(lastOutLine(), "Конвертировано 0 файлов из 3");
    EXPECT_FALSE(std::filesystem::exists(path("good.TRV")));

    // Options after "--" are file names.
    EXPECT_EQ(run({"--", "--help"}), 1);
    EXPECT_EQ(err.str(), "Файл не найден: --help\n");
}

TEST_F(CliTest, BadUsageExitsWithTwoAndConvertsNothing) {
    const std::string a = write("a.wav", SimpleWav({0, 1}));
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--encoding", "mp3", a},
        {"--encoding", "ADPCM4", a},
        {"--encoding"},
        {"--gate", "x:20", a},
        {"--gate", "127:2.5", a},
        {"--gate", "127", a},
        {"--gate", "", a},
        {"--gate", "99999999999:1", a},
        {"--frobnicate", a},
        {"-x", a},
        {"--stop-on-error=yes", a},
        {"--encoding", "pcm8"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& s : args) shown += s + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(err.str().find("usage: sndconv"), std::string::npos);
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(path("a.TRV")));
    }
}

TEST_F(CliTest, HelpPrintsUsageAndSucceeds) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("usage: sndconv [--encoding adpcm4|pcm8|pcm16]"), std::string::npos);
    EXPECT_EQ(run({"-h", "--encoding", "bogus"}), 2);
    // Negative and hex gate values are integers too.
    const std::string a = write("a.wav", SimpleWav({0, 1}));
    EXPECT_EQ(run({"--gate", "-1:$10", a}), 0);
}

TEST_F(CliTest, OptionsTakeEveryWrittenForm) {
    const std::string a = write("a.wav", SimpleWav({0, 5, 5, 5, 5, 900}));
    // Single-dash words, options after the files, the last value winning.
    for (const auto& args : {std::vector<std::string>{"-gate", "127:2", "-encoding=pcm16", a},
                             std::vector<std::string>{a, "--encoding", "pcm8", "--encoding", "pcm16",
                                                      "--gate", "127:2"}}) {
        EXPECT_EQ(run(args), 0) << err.str();
        const auto vf = voiceOf("a.TRV");
        ASSERT_TRUE(vf);
        EXPECT_EQ(voice::DecodeVoiceData(vf->data, 5, 2), (std::vector<int16_t>{5, 5, 0, 0, 900}));
    }
    // A file name that is not UTF-8 reaches the file system byte for byte.
    const std::string odd = write("owl\xff\xfe.wav", SimpleWav({0, 1}));
    EXPECT_EQ(run({odd}), 0) << err.str();
    EXPECT_TRUE(std::filesystem::exists(path("owl\xff\xfe.TRV")));
}

TEST_F(CliTest, BadUsageNamesTheFirstFault) {
    const struct {
        std::vector<std::string> args;
        const char* firstLine;
    } cases[] = {
        {{"--frobnicate=1", "--encoding", "mp3", "a.wav"}, "sndconv: unknown option --frobnicate=1"},
        {{"-x", "a.wav"}, "sndconv: unknown option -x"},
        {{"--stop-on-error=yes", "a.wav"}, "sndconv: unknown option --stop-on-error=yes"},
        {{"a.wav", "--gate"}, "sndconv: option --gate needs a value"},
        {{"--gate", "1:x", "--encoding", "mp3", "a.wav"}, "sndconv: 'x' is not a valid integer value"},
        {{"--encoding", "mp3", "--gate", "1:x", "a.wav"},
         "sndconv: unknown encoding 'mp3' (adpcm4, pcm8 or pcm16)"},
        {{"--gate", "127", "a.wav"}, "sndconv: --gate wants THRESHOLD:DELAY, got '127'"},
        {{}, "sndconv: no files given"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), 2);
        EXPECT_EQ(err.str().substr(0, err.str().find('\n')), c.firstLine);
    }
}

TEST_F(CliTest, AnyInputTakesOtherRecordingsOnRequestOnly) {
    const std::string stereo = write("stereo.wav", WavHead({.channels = 2})
                                                       .id("data").u32(8).samples({100, 300, -5, -7})
                                                       .bytes());
    const std::string junk = write("junk.mp3", std::vector<uint8_t>(100, 0x55));
    EXPECT_EQ(run({stereo}), 1);
    EXPECT_EQ(err.str(), "Неверный формат файла: " + stereo + "\n");

    EXPECT_EQ(run({"--any-input", "--normalize", "--trim", stereo, junk}), 1);
    EXPECT_EQ(err.str(), "Неверный формат файла: " + junk + "\n");
    EXPECT_EQ(lastOutLine(), "Конвертировано 1 файлов из 2");
    const auto vf = voiceOf("stereo.TRV");
    ASSERT_TRUE(vf);
    // The mean of the channels (200, -6), its peak at -1 dBFS (29204.7), the
    // dither one step either way.
    const auto samples = voice::DecodeVoiceData(vf->data, 2, 2);
    EXPECT_NEAR(samples[0], 29204.7, 1);
    EXPECT_NEAR(samples[1], -876.1, 1);

    for (const char* option : {"--normalize", "--trim"}) {
        EXPECT_EQ(run({option, stereo}), 2);
        EXPECT_EQ(err.str().substr(0, err.str().find('\n')),
                  "sndconv: --normalize and --trim work with --any-input");
    }
}

TEST(CliWindow, OnlyNoArgumentsOrQtsOwnOptionsOpenTheWindow) {
    const struct {
        std::vector<std::string> args;
        bool window;
    } cases[] = {
        {{}, true},
        {{"-style", "fusion"}, true},
        {{"-style=fusion", "-reverse"}, true},
        {{"--platform", "offscreen", "-stylesheet", "a.qss"}, true},
        {{"-style"}, false},
        {{"-style", "fusion", "a.wav"}, false},
        {{"a.wav"}, false},
        {{"--help"}, false},
        {{"-reverse=1"}, false},
        {{"--"}, false},
        {{"-"}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& s : c.args) shown += s + " ";
        EXPECT_EQ(WantsConverterWindow(c.args), c.window) << shown;
    }
}

}  // namespace
}  // namespace converter::test
