/*
 * Runs WavConverter::ConvertWavFile end to end through the ConverterTest fixture. Each test writes
 * a recording into the fixture's folder, scripts the message box's answer, converts, and then
 * checks three things: the box's caption, text and buttons; the return value, which is the
 * scripted answer or 0 on success; and what is left on disk. The cases cover refused headers,
 * inputs and outputs that are missing or not regular files, a full disk, truncated data, length
 * limits, per-encoding sample conversion, encoder quality and chunk layouts. The fixture's prompt
 * lives for the whole test, so every loop clears prompt.shown and resets prompt.answers before
 * each conversion.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "converter/tests/wav_fixture.h"
#include "platform/testing/hostile_files.h"
#include "voice/adpcm.h"

namespace converter::test {
namespace {

using platform::IDABORT;
using platform::IDIGNORE;
using platform::IDRETRY;
using voice::VoiceEncoding;

// These must match the converter's own captions character for character, because the checks
// compare caption strings with EXPECT_EQ.
constexpr const char* kNotFound = "Файл не найден";
constexpr const char* kNotWav = "Не Wav-файл";
constexpr const char* kBadFormat = "Неверный формат файла";
constexpr const char* kBadChunk = "Неверный блок данных файла";
constexpr const char* kCannotCreate = "Не могу создать файл";
constexpr const char* kUnexpectedEnd = "Неожиданный конец файла";
constexpr const char* kCannotWrite = "Ошибка записи файла";
constexpr const char* kNotRegular = "Не обычный файл";
constexpr const char* kNotRegularTarget = "Не обычный файл, заменить нельзя";
constexpr const char* kTooLong = "Запись слишком длинна для голосового файла";

// Inputs refused before any voice file is created: the message, the path in
// the box, the answer handed back, and nothing left on disk.
TEST_F(ConverterTest, RefusedInputsReportAndLeaveNoVoiceFile) {
    // Used only by the RIFX case, so that a full recording body sits behind the wrong RIFF id.
    const auto eightSamples = std::vector<int16_t>(8, 100);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Traced through ReadPlainWavHeader. Fewer than 12 opening bytes, or a wrong RIFF/WAVE id,
    // gives the not-WAV caption; "11 bytes" is 4 + 4 + 3. Fewer than 24 format bytes, or a wrong
    // tag, channel count, bit depth, rate, or a declared size under 16, gives the bad-format
    // caption. A short 8-byte chunk header while walking towards "data" gives the bad-chunk
    // caption. "format of 4 GiB" passes the size check, and its skip of 0xFFFFFFF0 bytes lands
    // past the end.
    const std::vector<Case> cases = {
        {"empty file", {}, kNotWav},
        {"11 bytes", Bytes().id("RIFF").u32(0).fill(3).bytes(), kNotWav},
        {"RIFX", Bytes().id("RIFX").u32(0).id("WAVE").raw(SimpleWav(eightSamples)).bytes(), kNotWav},
        {"AVI", Bytes().id("RIFF").u32(0).id("AVI ").bytes(), kNotWav},
        {"ends in format", Bytes().id("RIFF").u32(0).id("WAVE").id("fmt ").u32(16).u16(1).bytes(),
         kBadFormat},
        {"LIST before fmt",
         Bytes().id("RIFF").u32(0).id("WAVE").id("LIST").u32(4).id("INFO").id("fmt ").u32(16).fill(16)
             .bytes(),
         kBadFormat},
        {"case of fmt", [] {
             // SimpleWav puts the format id at byte 12, and ids are compared with memcmp, so "Fmt
             // " is not "fmt ".
             auto b = SimpleWav({1, 2});
             b[12] = 'F';
             return b;
         }(), kBadFormat},
        {"float", WavHead({.tag = 3}).id("data").u32(4).fill(4).bytes(), kBadFormat},
        {"extensible", WavHead({.tag = 0xFFFE}).id("data").u32(4).fill(4).bytes(), kBadFormat},
        {"stereo", WavHead({.channels = 2}).id("data").u32(4).fill(4).bytes(), kBadFormat},
        {"8-bit", WavHead({.bits = 8}).id("data").u32(4).fill(4).bytes(), kBadFormat},
        {"44100 Hz", WavHead({.rate = 44100}).id("data").u32(4).fill(4).bytes(), kBadFormat},
        {"format size 14", WavHead({.size = 14}).id("data").u32(4).fill(4).bytes(), kBadFormat},
        {"no data chunk", WavHead().id("LIST").u32(4).id("INFO").bytes(), kBadChunk},
        {"format only", WavHead().bytes(), kBadChunk},
        {"half a chunk header", WavHead().id("data").u16(4).bytes(), kBadChunk},
        {"data spelled DATA", WavHead().id("DATA").u32(4).fill(4).bytes(), kBadChunk},
        // Sizes of 2^31 and more move forward past the end; the walk ends.
        {"chunk of 4 GiB", WavHead().id("junk").u32(0xFFFFFFFF).id("data").u32(4).fill(4).bytes(),
         kBadChunk},
        {"chunk of 2 GiB", WavHead().id("junk").u32(0x80000000).id("data").u32(4).fill(4).bytes(),
         kBadChunk},
        {"format of 4 GiB", WavHead({.size = 0xFFFFFFFF}).id("data").u32(4).fill(4).bytes(), kBadChunk},
        {"chunk past the end", WavHead().id("junk").u32(100).fill(10).bytes(), kBadChunk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.shown.clear();
        // fail returns whatever the box answered, so IDIGNORE coming back shows the refusal went
        // through the prompt.
        prompt.answers = {IDIGNORE};
        // Each case overwrites the same rec.wav, so no earlier case's bytes survive into the next.
        const std::string in = write("rec.wav", c.bytes);
        EXPECT_EQ(converter.ConvertWavFile(in, VoiceEncoding::Adpcm4), IDIGNORE);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, c.message);
        EXPECT_EQ(prompt.shown[0].text, in);
        EXPECT_EQ(prompt.shown[0].buttons, platform::Buttons::AbortRetryIgnore);
        EXPECT_EQ(prompt.shown[0].icon, platform::Icon::None);
        // Every refusal here happens in the header reader, before writeVoice derives or opens the
        // output path.
        EXPECT_FALSE(std::filesystem::exists(path("rec.TRV")));
        // A recording of another kind, not a broken one, is what only the
        // input layer for any recording takes: the window switches it on
        // for such a file, or names it in a dropped file's box.
        const bool otherKind = std::string(c.message) != kBadChunk;
        EXPECT_EQ(NeedsAnyInput(in), otherKind);
        EXPECT_EQ(RefusedAsNoPlainWav(c.message), otherKind);
    }
    // A plain WAV has no fault and a missing file cannot be opened; both therefore need no general
    // input.
    EXPECT_FALSE(NeedsAnyInput(write("plain.wav", SimpleWav({1, 2, 3}))));
    EXPECT_FALSE(NeedsAnyInput(path("missing.wav")));
    // Only the not-WAV and bad-format captions count as another kind, so the not-found caption
    // does not.
    EXPECT_FALSE(RefusedAsNoPlainWav("Файл не найден"));
}

TEST_F(ConverterTest, MissingInputOrFolderIsNotFound) {
    // The three paths are a missing file, the test folder itself (path("") ends in a separator),
    // and a file inside a missing folder. The folder case also reads as not found, because
    // is_directory rules out the not-regular caption.
    for (const std::string& in : {path("nothere.wav"), path(""), path("nothere/rec.wav")}) {
        prompt.shown.clear();
        prompt.answers = {IDRETRY};
        EXPECT_EQ(converter.ConvertWavFile(in, VoiceEncoding::Pcm16), IDRETRY);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, kNotFound);
        EXPECT_EQ(prompt.shown[0].text, in);
    }
    // An empty path string is not found either; only the returned answer is checked here.
    prompt.answers = {IDABORT};
    EXPECT_EQ(converter.ConvertWavFile("", VoiceEncoding::Pcm16), IDABORT);
}

TEST_F(ConverterTest, OutputThatCannotBeCreatedNamesTheOutputPath) {
    // A directory in the output's place makes the output open fail. Since it is a folder, the
    // caption is "cannot create", not "no regular file".
    std::filesystem::create_directory(path("rec.TRV"));
    prompt.answers = {IDABORT};
    const std::string in = write("rec.wav", SimpleWav({1, 2, 3}));
    EXPECT_EQ(converter.ConvertWavFile(in, VoiceEncoding::Pcm16), IDABORT);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].caption, kCannotCreate);
    // The box names the output path, not the recording.
    EXPECT_EQ(prompt.shown[0].text, path("rec.TRV"));
}

TEST_F(ConverterTest, RecordingNamedLikeItsVoiceFileIsLeftIntact) {
    const auto wav = SimpleWav({1, 2, 3});
    // VoiceFilePathFor turns rec.TRV into itself, and filesystem::equivalent follows the take.wav
    // link to take.TRV. Both are refused before the output is opened, which is why the contents
    // checked below are untouched.
    const std::string named = write("rec.TRV", wav);
    const std::string linkTarget = write("take.TRV", wav);
    std::filesystem::create_symlink(linkTarget, path("take.wav"));
    for (const std::string& given : {named, path("take.wav")}) {
        SCOPED_TRACE(given);
        prompt.shown.clear();
        prompt.answers = {IDIGNORE};
        EXPECT_EQ(converter.ConvertWavFile(given, VoiceEncoding::Pcm16), IDIGNORE);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, kCannotCreate);
        EXPECT_EQ(prompt.shown[0].text, VoiceFilePathFor(given));
    }
    EXPECT_EQ(readAll(named), wav);
    EXPECT_EQ(readAll(linkTarget), wav);
}

TEST_F(ConverterTest, FullDiskIsReportedAndTheIncompleteFileRemoved) {
    // 100000 samples make about 200000 bytes of 16-bit data and about 50000 of ADPCM, both past
    // the 20000-byte limit.
    const std::string in = write("rec.wav", SimpleWav(std::vector<int16_t>(100000, 5)));
    const auto older = write("rec.TRV", {1, 2, 3});
    for (const auto encoding : {VoiceEncoding::Pcm16, VoiceEncoding::Adpcm4}) {
        SCOPED_TRACE(int(encoding));
        prompt.shown.clear();
        prompt.answers = {IDIGNORE};
        {
            platform::testing::FileSizeLimit full(20000);  // the disk fills up mid-voice
            EXPECT_EQ(converter.ConvertWavFile(in, encoding), IDIGNORE);
        }
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, kCannotWrite);
        EXPECT_EQ(prompt.shown[0].text, path("rec.TRV"));
        // The older voice file stays, and nothing else is left in the folder.
        EXPECT_EQ(readAll(path("rec.TRV")), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(platform::testing::FolderEntries(path("")),
                  (std::set<std::string>{"rec.wav", "rec.TRV"}));
    }
}

// Each case puts something that is not a regular file at rec.TRV and expects the "cannot replace"
// caption. Four things must stay unchanged: the entry's own type, the victim's bytes, the dangling
// link's missing target and the folder's entry count. A link to /dev/full must be refused at open,
// not reported as a write error.
TEST_F(ConverterTest, VoiceFileNameThatIsNoRegularFileIsNeverWrittenThrough) {
    platform::testing::Deadline deadline(30);  // a FIFO opened for writing would block
    const std::string in = write("rec.wav", SimpleWav({1, 2, 3}));
    const auto victim = write("victim", {7, 7, 7});
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
    };
    const Case cases[] = {
        {"link to another file", [&](auto& p) { return symlink(victim.c_str(), p.c_str()) == 0; }},
        {"dangling link", [&](auto& p) { return symlink(path("made").c_str(), p.c_str()) == 0; }},
        {"link to /dev/full", [](auto& p) { return symlink("/dev/full", p.c_str()) == 0; }},
        {"FIFO", [](auto& p) { return mkfifo(p.c_str(), 0600) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path("rec.TRV"));
        ASSERT_TRUE(c.make(path("rec.TRV")));
        // symlink_status describes the link itself, so the check below catches a link replaced by
        // a plain file.
        const auto before = std::filesystem::symlink_status(path("rec.TRV")).type();
        prompt.shown.clear();
        prompt.answers = {IDIGNORE};
        EXPECT_EQ(converter.ConvertWavFile(in, VoiceEncoding::Pcm16), IDIGNORE);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, kNotRegularTarget);
        EXPECT_EQ(prompt.shown[0].text, path("rec.TRV"));
        EXPECT_EQ(std::filesystem::symlink_status(path("rec.TRV")).type(), before);
        EXPECT_EQ(readAll(victim), (std::vector<uint8_t>{7, 7, 7}));
        EXPECT_FALSE(std::filesystem::exists(path("made")));
        EXPECT_EQ(platform::testing::FolderEntries(path("")),
                  (std::set<std::string>{"rec.wav", "rec.TRV", "victim"}));
    }
}

TEST_F(ConverterTest, RecordingThatIsNoRegularFileIsRefusedWithoutBlocking) {
    platform::testing::Deadline deadline(30);  // a FIFO opened the plain way would block
    ASSERT_EQ(mkfifo(path("fifo.wav").c_str(), 0600), 0);
    // /dev/zero would feed endless zero bytes; the open itself must refuse it, since otherwise the
    // header check would give the not-WAV caption instead.
    for (const std::string& in : {path("fifo.wav"), std::string("/dev/zero")}) {
        SCOPED_TRACE(in);
        prompt.shown.clear();
        prompt.answers = {IDIGNORE};
        EXPECT_EQ(converter.ConvertWavFile(in, VoiceEncoding::Pcm16), IDIGNORE);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, kNotRegular);
        EXPECT_EQ(prompt.shown[0].text, in);
    }
    // No voice file is created beside the refused FIFO.
    EXPECT_FALSE(std::filesystem::exists(path("fifo.TRV")));
}

TEST_F(ConverterTest, RecordingCutShortKeepsWhatWasRead) {
    // The data chunk promises 10 samples; the file holds 6 and half of a 7th.
    const auto wav = WavHead().id("data").u32(20).samples({9, 1, 2, 3, 4, 5}).fill(1).bytes();
    for (auto encoding : {VoiceEncoding::Adpcm4, VoiceEncoding::Pcm8, VoiceEncoding::Pcm16}) {
        SCOPED_TRACE(int(encoding));
        prompt.shown.clear();
        prompt.answers = {IDIGNORE};
        const auto vf = convert(wav, encoding, IDIGNORE);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].caption, kUnexpectedEnd);
        EXPECT_EQ(prompt.shown[0].text, path("rec.wav"));
        ASSERT_TRUE(vf);
        // The header tells what the data chunk announced, the data what was there.
        EXPECT_EQ(vf->header.sampleCount, 9);
        EXPECT_EQ(vf->header.dataLength, voice::DataLengthFor(9, encoding));
        // Indexed by the encoding's value in the order Adpcm4, Pcm8, Pcm16. ADPCM writes 5 / 2 = 2
        // bytes because the block ended short; Pcm8 writes 5 and Pcm16 writes 10.
        const std::size_t held[] = {2, 5, 10};  // a lone fifth ADPCM code is not written
        EXPECT_EQ(vf->data.size(), held[int(encoding)]);
    }
    // Announcing nearly 4 GiB of data is the same case, not a huge allocation.
    prompt.answers = {IDIGNORE};
    // 0xFFFFFFFE bytes are 0x7FFFFFFF samples, and 0x7FFFFFFE remain after the first is dropped.
    // That still fits a signed 32-bit length for 8-bit data, and ConvertSamples reads in fixed
    // blocks.
    const auto vf = convert(WavHead().id("data").u32(0xFFFFFFFE).samples({9, 256, 512}).bytes(),
                            VoiceEncoding::Pcm8, IDIGNORE);
    ASSERT_TRUE(vf);
    EXPECT_EQ(vf->header.sampleCount, 0x7FFFFFFE);
    EXPECT_EQ(vf->header.dataLength, 0x7FFFFFFE);
    const auto file = readAll(path("rec.TRV"));
    // The voice data starts after the 512-byte header. Truncating 8-bit conversion maps 256 to 1
    // and 512 to 2.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 512, file.end()), (std::vector<uint8_t>{1, 2}));
}

TEST_F(ConverterTest, VoiceTooLongForTheFormatIsRefusedBeforeWriting) {
    // 16-bit data over 2 GiB would need a data length past 2^31 - 1.
    struct Case {
        uint32_t dataBytes;
        VoiceEncoding encoding;
        bool refused;
    };
    // For 16-bit data the sample count is dataBytes / 2 − 1. 0x80000004 gives 0x40000001 samples,
    // which is 0x80000002 bytes, so it is refused. ADPCM's 0x7FFFFFFE samples need only 0x3FFFFFFF
    // bytes. Pcm8's odd byte is dropped by the halving, which leaves 0x7FFFFFFE.
    const Case cases[] = {
        {0x80000004, VoiceEncoding::Pcm16, true},
        {0x80000002, VoiceEncoding::Pcm16, true},   // 2^30 samples: 2^31 bytes
        {0x80000000, VoiceEncoding::Pcm16, false},  // 2^30 - 1 samples: 2^31 - 2 bytes
        {0xFFFFFFFE, VoiceEncoding::Adpcm4, false},
        {0xFFFFFFFF, VoiceEncoding::Pcm8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        std::filesystem::remove(path("rec.TRV"));
        prompt.shown.clear();
        prompt.answers = {IDIGNORE};
        write("rec.wav", WavHead().id("data").u32(c.dataBytes).samples({9, 1, 2}).bytes());
        EXPECT_EQ(converter.ConvertWavFile(path("rec.wav"), c.encoding), IDIGNORE);
        // A voice kept with a count past what a card record holds says so too.
        ASSERT_EQ(prompt.shown.size(), c.refused ? 1u : 2u);
        EXPECT_EQ(prompt.shown[0].caption, c.refused ? kTooLong : kUnexpectedEnd);
        if (!c.refused) EXPECT_EQ(prompt.shown[1].caption, voice::kVoiceTooLongForCardText);
        EXPECT_EQ(std::filesystem::exists(path("rec.TRV")), !c.refused);
        if (!c.refused) {
            const auto vf = voice::ReadVoiceFile(path("rec.TRV"));
            ASSERT_TRUE(vf);
            // A non-negative length shows that the signed header field did not wrap.
            EXPECT_GE(vf->header.dataLength, 0);
        }
    }
}

TEST_F(ConverterTest, DataSizesGiveTheAnnouncedCounts) {
    struct Case {
        uint32_t dataBytes;
        VoiceEncoding encoding;
        int32_t sampleCount;
        int32_t dataLength;
        int32_t durationMs;
    };
    // Count is dataBytes / 2 minus the first sample, and never below 0. So 3 bytes give 0, and 12
    // give 5, which ADPCM packs into (5 + 1) / 2 = 3 bytes. 13 bytes read exactly 5 samples after
    // the first, and the odd byte is never touched. 44102 bytes give 22050 samples: one second at
    // 22050 Hz, which is 1000 ms.
    const Case cases[] = {
        {0, VoiceEncoding::Adpcm4, 0, 0, 0},
        {1, VoiceEncoding::Pcm16, 0, 0, 0},
        {2, VoiceEncoding::Pcm8, 0, 0, 0},
        {3, VoiceEncoding::Adpcm4, 0, 0, 0},
        {12, VoiceEncoding::Adpcm4, 5, 3, 0},
        {13, VoiceEncoding::Pcm16, 5, 10, 0},
        {44102, VoiceEncoding::Adpcm4, 22050, 11025, 1000},
        {44102, VoiceEncoding::Pcm8, 22050, 22050, 1000},
        {44102, VoiceEncoding::Pcm16, 22050, 44100, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dataBytes << " data bytes, encoding " << int(c.encoding));
        std::vector<uint8_t> content(c.dataBytes);
        // The multiplier keeps the data from being all zeros, so the 16-bit samples differ.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 37);
        const auto vf = convert(WavHead().id("data").u32(c.dataBytes).raw(content).bytes(), c.encoding);
        ASSERT_TRUE(vf);
        EXPECT_TRUE(prompt.shown.empty());
        EXPECT_EQ(vf->header.sampleCount, c.sampleCount);
        EXPECT_EQ(vf->header.dataLength, c.dataLength);
        EXPECT_EQ(vf->header.durationMs, c.durationMs);
        EXPECT_EQ(vf->header.encoding, uint8_t(c.encoding));
        // The file is the 512-byte header followed by exactly the announced data length.
        EXPECT_EQ(std::filesystem::file_size(path("rec.TRV")), 512u + c.dataLength);
        const auto file = readAll(path("rec.TRV"));
        // Only the first 17 header bytes carry fields; everything after them must be zero.
        for (std::size_t i = 17; i < 512; ++i) ASSERT_EQ(file[i], 0) << "header byte " << i;
    }
}

TEST_F(ConverterTest, EachEncodingDropsTheFirstSample) {
    const std::vector<int16_t> in = {12345, -1, -256, -32768, 32767, 255};
    // Default quality truncates toward zero: -1 / 256 is 0, -256 is 0xFF, -32768 is 0x80, 32767 is
    // 0x7F and 255 is 0x00. The first sample, 12345, never appears.
    auto vf = convert(SimpleWav(in), VoiceEncoding::Pcm8);
    ASSERT_TRUE(vf);
    EXPECT_EQ(vf->data, (std::vector<uint8_t>{0x00, 0xFF, 0x80, 0x7F, 0x00}));

    vf = convert(SimpleWav(in), VoiceEncoding::Pcm16);
    ASSERT_TRUE(vf);
    // Each remaining sample as little-endian two's complement: -1 is FF FF, -256 is 00 FF, -32768
    // is 00 80.
    EXPECT_EQ(vf->data, (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x00}));

    // The worked series of the codec; five codes, the last byte's low nibble 0.
    vf = convert(SimpleWav({-5, 32767, 32767, 32767, 32767, -32768}), VoiceEncoding::Adpcm4);
    ASSERT_TRUE(vf);
    // Codes are packed high nibble first.
    EXPECT_EQ(vf->data, (std::vector<uint8_t>{0x77, 0x77, 0xF0}));
    EXPECT_EQ(voice::DecodeVoiceData(vf->data, vf->header.sampleCount, vf->header.encoding),
              (std::vector<int16_t>{11, 41, 104, 240, -53}));
}

// The best quality changes the codes only: the header and packing are the
// same, and standard stays the device's own encoder byte for byte.
TEST_F(ConverterTest, QualityChangesOnlyTheChosenCodes) {
    // 5002 samples of a chirp plus a tone leave 5001 voice samples: one partial block with an odd
    // count.
    std::vector<int16_t> in(5002);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = int16_t(std::lround(9000 * std::sin(0.003 * double(i * i) / 50.0) +
                                    3000 * std::sin(double(i) * 1.7)));
    const std::vector<int16_t> voiceSamples(in.begin() + 1, in.end());

    // Standard: exactly the per-sample encoder's codes and truncated bytes.
    std::vector<uint8_t> codes((voiceSamples.size() + 1) / 2, 0);
    voice::AdpcmState state;
    for (std::size_t i = 0; i < voiceSamples.size(); ++i)
        codes[i / 2] |= uint8_t(voice::AdpcmEncodeSample(voiceSamples[i], state) << (i % 2 ? 0 : 4));
    // Runs first with Quality untouched and then set to Standard; both must give the per-sample
    // codes.
    for (const auto quality : {std::optional<EncoderQuality>{}, std::optional{EncoderQuality::Standard}}) {
        if (quality) converter.Quality = *quality;
        const auto adpcm = convert(SimpleWav(in), VoiceEncoding::Adpcm4);
        ASSERT_TRUE(adpcm);
        EXPECT_EQ(adpcm->data, codes);
    }

    converter.Quality = EncoderQuality::High;
    const auto high = convert(SimpleWav(in), VoiceEncoding::Adpcm4);
    ASSERT_TRUE(high);
    EXPECT_EQ(high->header.sampleCount, int32_t(voiceSamples.size()));
    EXPECT_EQ(high->data.size(), codes.size());
    EXPECT_EQ(high->data.back() & 0x0F, 0);  // 5001 codes: the last low nibble is 0
    // Sum of squared differences between the decoded codes and the voice samples; 0 is the ADPCM
    // encoding value.
    const auto error = [&](const std::vector<uint8_t>& data) {
        const auto decoded = voice::DecodeVoiceData(data, int32_t(voiceSamples.size()), 0);
        double e = 0;
        for (std::size_t i = 0; i < decoded.size(); ++i) e += std::pow(double(decoded[i]) - voiceSamples[i], 2);
        return e;
    };
    // High must lower that error by more than 0.5 dB.
    EXPECT_LT(10 * std::log10(error(high->data)), 10 * std::log10(error(codes)) - 0.5);

    // 8-bit PCM rounded to the nearest value, in the same stored format.
    const std::vector<int16_t> edges = {0, -1, 127, 128, -128, -129, 383, 384, 32767, -32768, -32640, -32641};
    const auto pcm8 = convert(SimpleWav(edges), VoiceEncoding::Pcm8);
    ASSERT_TRUE(pcm8);
    EXPECT_EQ(pcm8->data, (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00, 0xFF, 0x01, 0x02, 0x7F, 0x80,
                                                0x81, 0x80}));
    // 16-bit PCM has nothing to choose.
    const auto pcm16 = convert(SimpleWav(edges), VoiceEncoding::Pcm16);
    ASSERT_TRUE(pcm16);
    // Encoding value 2 decodes 16-bit data, which must be the input minus its first sample.
    EXPECT_EQ(voice::DecodeVoiceData(pcm16->data, pcm16->header.sampleCount, 2),
              std::vector<int16_t>(edges.begin() + 1, edges.end()));
}

// A recording of several blocks, an odd count, loud and quiet passages with
// the gate on: every voice file the converter makes of it stays what it has
// always been, byte for byte, header included.
TEST_F(ConverterTest, LongRecordingGivesTheSameVoiceFilesAsEver) {
    // 3 × 32768 + 4321 samples: three full blocks of the converter's block size and an odd-length
    // remainder.
    std::vector<int16_t> in(3 * 32768 + 4321);
    uint32_t noise = 7;
    uint32_t phase = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A linear congruential step gives a noise source that repeats exactly from run to run.
        noise = noise * 1664525u + 1013904223u;
        phase += 40000 + uint32_t(i) * 3;
        // The top 16 bits of a phase whose step keeps growing form a triangle chirp spanning
        // -32768 to 32766.
        const int triangle = 2 * std::abs(int(phase >> 16) - 32768) - 32768;
        // Loud for a while, then a quiet stretch the gate silences after its delay.
        const bool loud = (i / 9000) % 3 != 2;
        // Loud samples add noise from -2048 to 2047 to the triangle. Quiet ones are noise from -32
        // to 31, below the threshold of 40.
        in[i] = int16_t(loud ? std::clamp(triangle + int(noise >> 20) - 2048, -32768, 32767)
                             : int(noise >> 26) - 32);
    }
    // A positive threshold makes gateActive true in writeVoice.
    converter.NoiseGateThreshold = 40;
    converter.NoiseGateDelay = 500;
    // 64-bit FNV-1a over the whole voice file, header included.
    const auto fingerprint = [](const std::vector<uint8_t>& bytes) {
        uint64_t h = 14695981039346656037u;
        for (uint8_t b : bytes) h = (h ^ b) * 1099511628211u;
        return h;
    };
    const std::pair<VoiceEncoding, uint64_t> cases[] = {
        {VoiceEncoding::Adpcm4, 0xe7538d3f6ef42fa6u},
        {VoiceEncoding::Pcm8, 0xf85970f4e6fcecdbu},
        {VoiceEncoding::Pcm16, 0xabbf9112daae3941u},
    };
    for (const auto& [encoding, expected] : cases) {
        SCOPED_TRACE(testing::Message() << "encoding " << int(encoding));
        // Rewritten each pass, so each encoding reads the same untouched recording.
        write("rec.wav", SimpleWav(in));
        ASSERT_EQ(converter.ConvertWavFile(path("rec.wav"), encoding), 0);
        EXPECT_EQ(fingerprint(readAll(path("rec.TRV"))), expected);
    }
}

TEST_F(ConverterTest, ChunkLayoutsAroundTheData) {
    const std::vector<int16_t> samples = {7, 100, -200, 300};
    // Four samples, of which the first, 7, is dropped. The other three must decode unchanged after
    // each layout.
    const Bytes data = Bytes().id("data").u32(8).samples(samples);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Skips are size plus a pad byte when the size is odd. The 26-byte LIST is INFO (4) + ISFT
    // header (8) + 14. "LIST" 5 is followed by 6 bytes, 5 plus the pad. Format sizes 18, 17 (with
    // pad) and 40 are skipped past their first 16 bytes. A chunk after data is never reached,
    // because only count samples are read.
    const std::vector<Case> cases = {
        {"LIST chunk", WavHead().id("LIST").u32(26).id("INFO").id("ISFT").u32(14).fill(14, 'L')
                           .raw(data.bytes()).bytes()},
        {"odd LIST with pad byte",
         WavHead().id("LIST").u32(27).fill(27, 'x').fill(1, 0xEE).raw(data.bytes()).bytes()},
        {"fact chunk", WavHead().id("fact").u32(4).u32(4).raw(data.bytes()).bytes()},
        {"fact and LIST", WavHead().id("fact").u32(4).u32(4).id("LIST").u32(5).fill(6)
                              .raw(data.bytes()).bytes()},
        {"empty chunk", WavHead().id("junk").u32(0).raw(data.bytes()).bytes()},
        {"18-byte format", WavHead({.size = 18}).raw(data.bytes()).bytes()},
        {"17-byte format with pad", WavHead({.size = 17}).raw(data.bytes()).bytes()},
        {"40-byte format", WavHead({.size = 40}).raw(data.bytes()).bytes()},
        {"chunk after data", WavHead().raw(data.bytes()).id("LIST").u32(4).id("INFO").bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.shown.clear();
        const auto vf = convert(c.bytes, VoiceEncoding::Pcm16);
        EXPECT_TRUE(prompt.shown.empty());
        ASSERT_TRUE(vf);
        EXPECT_EQ(voice::DecodeVoiceData(vf->data, vf->header.sampleCount, vf->header.encoding),
                  (std::vector<int16_t>{100, -200, 300}));
    }
}

TEST_F(ConverterTest, ExistingVoiceFileIsOverwritten) {
    write("rec.TRV", std::vector<uint8_t>(5000, 0xAB));
    const auto vf = convert(SimpleWav({0, 1, 2}), VoiceEncoding::Pcm8);
    ASSERT_TRUE(vf);
    // 512 header bytes plus 2 eight-bit samples; the old file's 5000 bytes are not left behind.
    EXPECT_EQ(std::filesystem::file_size(path("rec.TRV")), 514u);
}

TEST(VoiceFilePathFor, CutsAtTheLastDotAnywhere) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\rec\\owl.wav", "C:\\rec\\owl.TRV"},
        {"C:\\rec\\owl.take2.wav", "C:\\rec\\owl.take2.TRV"},
        {"C:\\rec.old\\owl", "C:\\rec.TRV"},
        {"owl", "owl.TRV"},
        {"/home/u/rec/owl.WAV", "/home/u/rec/owl.TRV"},
        {"/home/u/rec/owl.", "/home/u/rec/owl.TRV"},
        {"", ".TRV"},
    };
    for (const auto& c : cases) EXPECT_EQ(VoiceFilePathFor(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace converter::test
