/*
 * Runs the sndconv command line through RunConverterCli with string streams in place of stdout and
 * stderr. It checks the exit code (0 when every file converts, 1 when some file fails, 2 for bad
 * usage), the one stderr line per failed file, the summary line on stdout and the voice files
 * written next to the inputs. The CliTest fixture clears both streams before each run, so each
 * assertion sees only that run's text, and voiceOf reads back the .TRV a run produced. Other tests
 * cover the spellings of options, the escaping of typed text in errors, localized help, quality
 * and loudness, --any-input, parallel jobs matching the serial run, and which argument lists open
 * the window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "converter/cli/command_line.h"
#include "converter/tests/wav_fixture.h"
#include "platform/testing/locale_environment.h"

namespace converter::test {
namespace {

class CliTest : public ConverterTest {
protected:
    // Both streams live as long as the test, so they are emptied first; otherwise lastOutLine and
    // the err comparisons would also see the text of earlier runs.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return RunConverterCli(args, out, err);
    }
    // Drops one trailing newline, then returns the text after the last remaining newline. For
    // example, "x\nКонвертировано 1 файлов из 1\n" gives the summary line, and text with no
    // newline comes back whole.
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

// The first sample of each recording is not part of the voice, so {0, 5, 5, 5, 5, 900} yields the
// five samples 5, 5, 5, 5, 900. With no options they come back unchanged as PCM16.
TEST_F(CliTest, ConvertsWithChosenEncodingAndGate) {
    const std::string a = write("a.wav", SimpleWav({0, 5, 5, 5, 5, 900}));
    EXPECT_EQ(run({a}), 0);
    EXPECT_EQ(lastOutLine(), "Конвертировано 1 файлов из 1");
    EXPECT_EQ(err.str(), "");
    auto vf = voiceOf("a.TRV");
    ASSERT_TRUE(vf);
    EXPECT_EQ(vf->header.encoding, uint8_t(voice::VoiceEncoding::Pcm16));  // the default
    EXPECT_EQ(voice::DecodeVoiceData(vf->data, 5, 2), (std::vector<int16_t>{5, 5, 5, 5, 900}));

    // The same gate given as separate words and in the = form. With threshold 127 and delay 2, the
    // first two quiet 5s pass, the next two become 0, and 900 is loud enough to pass.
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
        // The data length depends only on the sample count and the encoding, so each encoding must
        // pack exactly the five samples.
        EXPECT_EQ(vf->header.dataLength, voice::DataLengthFor(5, e.encoding)) << e.name;
    }
}

TEST_F(CliTest, FailuresAreOneStderrLineEachAndTheExitCodeTellsThem) {
    const std::string good = write("good.wav", SimpleWav({0, 1, 2}));
    const std::string bad = write("bad.wav", {'x'});
    const std::string missing = path("missing.wav");

    // The failures are reported in argument order, one line each as message, colon, path. The good
    // file still converts, so the summary counts 1 of 3 and the exit code is still 1.
    EXPECT_EQ(run({bad, missing, good}), 1);
    EXPECT_EQ(err.str(), "Не Wav-файл: " + bad + "\nФайл не найден: " + missing + "\n");
    EXPECT_EQ(lastOutLine(), "Конвертировано 1 файлов из 3");
    EXPECT_TRUE(std::filesystem::exists(path("good.TRV")));

    std::filesystem::remove(path("good.TRV"));
    // With --stop-on-error the batch ends at the first failure (bad.wav). The missing file is
    // never reported and good.wav is never converted, even though it comes later and is valid.
    EXPECT_EQ(run({"--stop-on-error", bad, missing, good}), 1);
    EXPECT_EQ(err.str(), "Не Wav-файл: " + bad + "\n");
    EXPECT_EQ(lastOutLine(), "Конвертировано 0 файлов из 3");
    EXPECT_FALSE(std::filesystem::exists(path("good.TRV")));

    // Options after "--" are file names.
    EXPECT_EQ(run({"--", "--help"}), 1);
    // After "--" the word is a file name, so it fails as a missing file with exit 1 and does not
    // print help.
    EXPECT_EQ(err.str(), "Файл не найден: --help\n");
}

// Every case must be rejected at parsing with exit 2 and the usage text. Encoding and quality
// names are case-sensitive, --jobs takes only unsigned decimal 1 to 64, gate values are integers
// that must fit, loudness is -30 to -6, and options with no file are also an error.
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
        {"--jobs", "0", a},
        {"--jobs", "65", a},
        {"--jobs", "two", a},
        {"--jobs", "-1", a},
        {"--jobs", "+2", a},
        {"--jobs", "", a},
        {"--jobs"},
        {"--encoding", "pcm8"},
        {"--quality", "best", a},
        {"--quality", "HIGH", a},
        {"--quality"},
        {"--loudness", "-31", a},
        {"--loudness", "-5.9", a},
        {"--loudness", "loud", a},
        {"--loudness", "nan", a},
        {"--loudness", "", a},
        {"--loudness"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& s : args) shown += s + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(err.str().find("usage: sndconv"), std::string::npos);
        EXPECT_EQ(out.str(), "");
        // The check that a.TRV is absent shows that parsing fails before any file is read or
        // written.
        EXPECT_FALSE(std::filesystem::exists(path("a.TRV")));
    }
}

TEST_F(CliTest, HelpPrintsUsageAndSucceeds) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("usage: sndconv [--encoding adpcm4|pcm8|pcm16]"), std::string::npos);
    // Help is given once the words parse, as for each of sndload's verbs.
    EXPECT_EQ(run({"-h", "--frobnicate"}), 2);
    // The bad encoding value does not stop help because it is still a well-formed word. An unknown
    // option, by contrast, fails parsing first and gives 2.
    EXPECT_EQ(run({"-h", "--encoding", "bogus"}), 0);
    EXPECT_NE(out.str().find("usage: sndconv"), std::string::npos);
    // Negative and hex gate values are integers too.
    const std::string a = write("a.wav", SimpleWav({0, 1}));
    // The threshold -1 and the $-prefixed delay both parse as integers, so the run succeeds.
    EXPECT_EQ(run({"--gate", "-1:$10", a}), 0);
}

// The help speaks the user's language, with the same options and the same
// syntax in both; the converter's messages stay Russian in every locale.
TEST_F(CliTest, HelpInTheUsersLanguage) {
    std::string english, russian;
    {
        // Each LocaleEnvironment is created inside its own block, so the locale it sets applies
        // only to the runs inside that block.
        platform::testing::LocaleEnvironment c("C");
        EXPECT_EQ(run({"--help"}), 0);
        english = out.str();
    }
    {
        platform::testing::LocaleEnvironment ru("ru_RU.UTF-8");
        EXPECT_EQ(run({"--help"}), 0);
        russian = out.str();
        EXPECT_EQ(run({path("gone.wav")}), 1);
        EXPECT_NE(err.str().find("Файл не найден: "), std::string::npos) << err.str();
    }
    // The share of Cyrillic text separates the two helps: under 15% in the C locale and over 60%
    // in Russian.
    EXPECT_LT(platform::testing::CyrillicShare(english), 0.15) << english;
    EXPECT_GT(platform::testing::CyrillicShare(russian), 0.6) << russian;
    // rfind(s, 0) == 0 is a starts-with test. The continuation indent follows the width in
    // characters of the localized "usage: sndconv " prefix: 15 in English and 23 in Russian, even
    // though each Cyrillic letter takes two bytes in UTF-8.
    EXPECT_EQ(english.rfind("usage: sndconv [--encoding adpcm4|pcm8|pcm16] [--gate THRESHOLD:DELAY]\n"
                            "               [--quality standard|high]", 0), 0u) << english;
    EXPECT_EQ(russian.rfind("использование: sndconv [--encoding adpcm4|pcm8|pcm16] [--gate THRESHOLD:DELAY]\n"
                            "                       [--quality standard|high]", 0), 0u) << russian;
    // Every option in both, each at the start of its line, its text beside it.
    for (const char* option : {"--encoding E        ", "--gate T:D          ", "--quality Q         ",
                               "--loudness LUFS     ", "--stop-on-error     ", "--jobs N            ",
                               "--any-input         ", "--normalize         ", "--trim              ",
                               "--window            ", "--help              "}) {
        // Each option name is padded to 20 columns after a two-space indent, so its description
        // starts at column 22. The wrapped Russian line checked below is indented to the same
        // column.
        EXPECT_NE(english.find(std::string("\n  ") + option), std::string::npos) << option;
        EXPECT_NE(russian.find(std::string("\n  ") + option), std::string::npos) << option;
    }
    // A text's further lines stand under its first.
    EXPECT_NE(russian.find("шумоподавление: после D тихих отсчётов подряд (строго\n"
                           "                      между -T и T)"), std::string::npos) << russian;
}

TEST_F(CliTest, OptionsTakeEveryWrittenForm) {
    const std::string a = write("a.wav", SimpleWav({0, 5, 5, 5, 5, 900}));
    // Single-dash words, options after the files, the last value winning.
    for (const auto& args : {std::vector<std::string>{"-gate", "127:2", "-encoding=pcm16", a},
                             std::vector<std::string>{a, "--encoding", "pcm8", "--encoding", "pcm16",
                                                      "--gate", "127:2"}}) {
        // In the second list pcm8 is given first and then pcm16, and the later value wins, so both
        // lists must produce the same gated PCM16 output.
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
        {{"--frobnicate=1", "--encoding", "mp3", "a.wav"}, "sndconv: unknown option --frobnicate"},
        {{"-x", "a.wav"}, "sndconv: unknown option -x"},
        {{"--stop-on-error=yes", "a.wav"}, "sndconv: option --stop-on-error takes no value"},
        {{"a.wav", "--gate"}, "sndconv: option --gate needs a value"},
        {{"--gate", "1:x", "--encoding", "mp3", "a.wav"}, "sndconv: 'x' is not a valid integer value"},
        {{"--encoding", "mp3", "--gate", "1:x", "a.wav"},
         "sndconv: unknown encoding 'mp3' (adpcm4, pcm8 or pcm16)"},
        {{"--gate", "127", "a.wav"}, "sndconv: --gate wants THRESHOLD:DELAY, got '127'"},
        {{"--jobs", "100", "a.wav"}, "sndconv: --jobs wants a number from 1 to 64, got '100'"},
        {{"--quality", "max", "a.wav"}, "sndconv: unknown quality 'max' (standard or high)"},
        {{"--loudness", "0", "a.wav"}, "sndconv: --loudness wants LUFS from -30 to -6, got '0'"},
        {{}, "sndconv: no files given"},
        // What the user typed is shown, never obeyed by the terminal.
        {{"--encoding", "X\x1b]0;pwned\a\nFAKE LINE", "a.wav"},
         "sndconv: unknown encoding 'X\\x1b]0;pwned\\x07\\nFAKE LINE' (adpcm4, pcm8 or pcm16)"},
        {{"--jobs", "\x9b" "2J\u009b" "2J", "a.wav"},
         "sndconv: --jobs wants a number from 1 to 64, got '\\x9b2J\\u{9b}2J'"},
        {{"-\x1b[2J", "a.wav"}, "sndconv: unknown option -\\x1b[2J"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), 2);
        EXPECT_EQ(err.str().substr(0, err.str().find('\n')), c.firstLine);
    }
}

TEST_F(CliTest, QualityAndLoudnessOptions) {
    // One second of a 3000-amplitude sine at 22050 samples. The clicks file is silence with a
    // full-scale sample every 2205 samples, ten in all.
    std::vector<int16_t> tone(22050);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(3000 * std::sin(double(i) * 0.3));
    std::vector<int16_t> clicks(22050, 0);
    for (std::size_t i = 0; i < clicks.size(); i += 2205) clicks[i] = 32767;
    const std::string a = write("a.wav", SimpleWav(tone));
    const std::string b = write("b.wav", SimpleWav(clicks));

    // Standard quality is the default, so the first two runs produce identical bytes. High quality
    // changes the ADPCM bytes but not their length, which follows from the sample count and the
    // encoding.
    EXPECT_EQ(run({"--encoding", "adpcm4", a}), 0);
    const auto standard = voiceOf("a.TRV");
    EXPECT_EQ(run({"--encoding", "adpcm4", "--quality", "standard", a}), 0);
    EXPECT_EQ(voiceOf("a.TRV")->data, standard->data);
    EXPECT_EQ(run({"--encoding", "adpcm4", "--quality=high", a}), 0);
    EXPECT_NE(voiceOf("a.TRV")->data, standard->data);
    EXPECT_EQ(voiceOf("a.TRV")->data.size(), standard->data.size());

    // The loudness target; the clicks cannot reach it below the ceiling,
    // which is told, and still convert.
    EXPECT_EQ(run({"--loudness", "-16", a, b}), 0);
    EXPECT_EQ(lastOutLine(), "Конвертировано 2 файлов из 2");
    EXPECT_EQ(err.str().rfind("Громкость ниже цели на ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find(" дБ: " + b + "\n"), std::string::npos) << err.str();
    const std::string told = err.str();
    // Only the clicks file falls short of the target, so stderr has exactly one line, and the exit
    // code stays 0.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);
    // Decodes the whole voice and returns its largest absolute sample.
    const auto peakOf = [&](const char* name) {
        const auto vf = voiceOf(name);
        int peak = 0;
        for (int16_t s : voice::DecodeVoiceData(vf->data, vf->header.sampleCount, 2))
            peak = std::max(peak, std::abs(int(s)));
        return peak;
    };
    const int loud = peakOf("a.TRV");
    // A sine at -16 LUFS peaks near -13 dBFS: about 7300.
    EXPECT_NEAR(loud, 7300, 400);
    // Given with --normalize, the loudness wins.
    EXPECT_EQ(run({"--any-input", "--normalize", "--loudness", "-16", a}), 0);
    // When --normalize and --loudness are given together, the peak equals the loudness-only
    // result.
    EXPECT_EQ(peakOf("a.TRV"), loud);
}

TEST_F(CliTest, AnyInputTakesOtherRecordingsOnRequestOnly) {
    // A two-channel header whose 8 data bytes hold two frames: (100, 300) and (-5, -7).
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
    // The channel means are 200 and -6. Scaling to a peak of -1 dBFS multiplies by 29204.7 / 200,
    // so -6 becomes about -876.1.
    EXPECT_NEAR(samples[0], 29204.7, 1);
    EXPECT_NEAR(samples[1], -876.1, 1);

    // Without --any-input, either option alone is a usage error with exit 2.
    for (const char* option : {"--normalize", "--trim"}) {
        EXPECT_EQ(run({option, stereo}), 2);
        EXPECT_EQ(err.str().substr(0, err.str().find('\n')),
                  "sndconv: --normalize and --trim work with --any-input");
    }
}

// Files converted on workers come out exactly as one after the other: the
// same voice files, the same lines on stdout and stderr in the same order,
// the same exit status, and after --stop-on-error nothing later.
TEST_F(CliTest, ParallelBatchIsTheSerialBatch) {
    // Runs a shell command inside the test directory and fails the test on a nonzero exit status,
    // so sox and ffmpeg (built with lame and vorbis) must be available.
    const auto sh = [&](const std::string& command) {
        ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && " + command).c_str()), 0) << command;
    };
    // Real encoded inputs: a 1.5 s stereo tone, its MP3 and Ogg Vorbis versions, and a 24-bit 48
    // kHz mono FLAC.
    sh("sox -D -n -r 44100 -c 2 -b 16 tone.wav synth 1.5 sine 440 vol 0.5 "
       "&& ffmpeg -nostdin -v error -i tone.wav -c:a libmp3lame -b:a 128k b.mp3 "
       "&& sox -D -n -r 48000 -c 1 -b 24 c.flac synth 1 sine 1000 vol 0.3 "
       "&& ffmpeg -nostdin -v error -i tone.wav -c:a libvorbis f.ogg");
    std::vector<int16_t> samples(30000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 37);
    write("a.wav", SimpleWav(samples));
    // e.wav keeps only the first half of a valid file, so its header promises more data than the
    // file holds and it ends early. d.mp3 is filler bytes and fails as an unknown format.
    auto cut = SimpleWav(samples);
    cut.resize(cut.size() / 2);
    write("e.wav", cut);
    write("d.mp3", std::vector<uint8_t>(5000, 0x55));
    write("g.wav", SimpleWav({0, 5, 5, 5, 5, 900}));
    // a.TRV is a.wav's voice: read after a.wav is converted, it is no
    // recording; read before, it would be no file at all.
    const std::vector<std::string> names = {"a.wav", "b.mp3", "c.flac", "d.mp3", "e.wav",
                                            "f.ogg", "a.TRV", "g.wav"};
    std::vector<std::string> files;
    for (const auto& n : names) files.push_back(path(n));

    struct Run {
        int status;
        std::string out, err;
        std::map<std::string, std::vector<uint8_t>> voices;
    };
    // Removes every voice file these inputs would produce, so each run starts from the same
    // directory. It then collects the bytes of each .TRV by file name and checks that no .part
    // file is left behind.
    const auto convert = [&](std::vector<std::string> args) {
        for (const auto& n : names) std::filesystem::remove(VoiceFilePathFor(path(n)));
        args.insert(args.end(), files.begin(), files.end());
        Run r;
        r.status = run(args);
        r.out = out.str();
        r.err = err.str();
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
            if (entry.path().extension() == ".TRV") r.voices[entry.path().filename()] = readAll(entry.path());
        }
        return r;
    };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "--stop-on-error" : "going on");
        std::vector<std::string> args = {"--any-input", "--encoding", "adpcm4", "--gate", "127:20"};
        if (stop) args.push_back("--stop-on-error");
        const auto jobs = [&](const char* n) {
            auto a = args;
            a.insert(a.begin(), {"--jobs", n});
            return a;
        };
        const Run serial = convert(jobs("1"));
        EXPECT_EQ(serial.status, 1);
        EXPECT_EQ(serial.err, stop ? "Неверный формат файла: " + path("d.mp3") + "\n"
                                   : "Неверный формат файла: " + path("d.mp3") + "\n" +
                                         "Неожиданный конец файла: " + path("e.wav") + "\n" +
                                         "Неверный формат файла: " + path("a.TRV") + "\n");
        // Going on, d.mp3, e.wav and a.TRV fail, so 5 of 8 convert. With stop, the run ends at
        // d.mp3 after a, b and c, so 3 convert.
        EXPECT_EQ(serial.out, stop ? "Конвертировано 3 файлов из 8\n" : "Конвертировано 5 файлов из 8\n");
        EXPECT_EQ(serial.voices.size(), stop ? 3u : 6u);
        for (const char* n : {"4", "3", "8"}) {
            SCOPED_TRACE(n);
            // Each job count must match the serial run in exit status, stdout, stderr and voice
            // file contents.
            const Run parallel = convert(jobs(n));
            EXPECT_EQ(parallel.status, serial.status);
            EXPECT_EQ(parallel.out, serial.out);
            EXPECT_EQ(parallel.err, serial.err);
            EXPECT_TRUE(parallel.voices == serial.voices);
        }
    }
}

// The window opens for no arguments, for Qt's own options with their values, or for --window
// anywhere before "--". A Qt option missing its value, a flag given a value, any file name, "--"
// or "-" keeps the command line instead.
TEST(CliWindow, OnlyNoArgumentsOrQtsOwnOptionsOpenTheWindow) {
    const struct {
        std::vector<std::string> args;
        bool window;
    } cases[] = {
        {{}, true},
        {{"-style", "fusion"}, true},
        {{"-style=fusion", "-reverse"}, true},
        {{"--platform", "offscreen", "-stylesheet", "a.qss"}, true},
        // The X11 options of Qt's, as sndload takes them.
        {{"-bg", "red"}, true},
        {{"-fg=white", "--font", "Sans"}, true},
        {{"a.wav", "--window"}, true},
        {{"--", "--window"}, false},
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
