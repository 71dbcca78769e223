// Recordings of any format through the input layer, made in the test with
// sox and ffmpeg; the voices are decoded again and measured.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>

#include "converter/core/recording_reader.h"
#include "converter/tests/wav_fixture.h"

namespace converter::test {
namespace {

// Amplitude (full scale 1.0) of the sine of `hz` in the samples, by least
// squares; leaves out the ends, where codecs and the resampler settle.
struct Tone {
    double amplitude = 0;
    double snrDb = 0;  // the sine against everything else
};
Tone MeasureTone(const std::vector<int16_t>& s, double hz) {
    const std::size_t skip = 2048;
    if (s.size() < 3 * skip) return {};
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0, yy = 0;
    const double w = 2 * std::numbers::pi * hz / voice::kVoiceSampleRate;
    for (std::size_t i = skip; i + skip < s.size(); ++i) {
        const double y = s[i] / 32768.0, si = std::sin(w * double(i)), co = std::cos(w * double(i));
        ss += si * si, cc += co * co, sc += si * co, ys += y * si, yc += y * co, yy += y * y;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    const double fitted = a * ys + b * yc;  // energy the sine explains
    return {std::hypot(a, b), 10 * std::log10(fitted / std::max(yy - fitted, 1e-30))};
}

// The frequency from the zero crossings, in Hz.
double CrossingFrequency(const std::vector<int16_t>& s) {
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = 2049; i + 2048 < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    return crossings < 2 ? 0 : double(crossings - 1) * voice::kVoiceSampleRate / double(last - first);
}

double Db(double ratio) { return 20 * std::log10(ratio); }

class AnyInput : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        converter.AnyInput.enabled = true;
    }
    void sh(const std::string& command) {
        ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && " + command).c_str()), 0) << command;
    }
    // Converts `file` and decodes its voice again.
    std::vector<int16_t> voiceOf(const std::string& file,
                                 voice::VoiceEncoding encoding = voice::VoiceEncoding::Pcm16) {
        EXPECT_EQ(converter.ConvertWavFile(path(file), encoding), 0) << file;
        const auto vf = voice::ReadVoiceFile(VoiceFilePathFor(path(file)));
        if (!vf) {
            ADD_FAILURE() << "no voice file for " << file;
            return {};
        }
        EXPECT_EQ(vf->header.encoding, uint8_t(encoding));
        EXPECT_EQ(vf->header.dataLength, voice::DataLengthFor(vf->header.sampleCount, encoding));
        return voice::DecodeVoiceData(vf->data, vf->header.sampleCount, vf->header.encoding);
    }
};

TEST_F(AnyInput, EveryFormatGivesTheToneCleanly) {
    // 2 s of 1 kHz at half scale (-6 dBFS), the way the tools write them. The
    // lossy codecs' own error (about 50 dB below the tone, a few tenths of a
    // dB in level) is theirs, not the conversion's.
    const struct {
        const char* file;
        bool lossy;
        const char* make;
    } recordings[] = {
        {"stereo24.wav", false, "sox -D -n -r 44100 -c 2 -b 24 stereo24.wav synth 2 sine 1000 vol 0.5"},
        {"float48.wav", false, "sox -D -n -r 48000 -c 1 -e floating-point -b 32 float48.wav synth 2 sine 1000 vol 0.5"},
        {"six.wav", false, "sox -D -n -r 32000 -c 6 -b 16 six.wav synth 2 sine 1000 vol 0.5"},  // WAV extensible
        {"tone.aiff", false, "sox -D -n -r 22050 -c 1 -b 16 tone.aiff synth 2 sine 1000 vol 0.5"},
        {"tone.flac", false, "sox -D -n -r 96000 -c 2 -b 24 tone.flac synth 2 sine 1000 vol 0.5"},
        // ffmpeg's sine is at 1/8 of full scale.
        {"tone.ogg", true, "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=1000:sample_rate=44100:duration=2 "
                     "-af 'volume=4,pan=stereo|c0=c0|c1=c0' -c:a libvorbis -q:a 8 tone.ogg"},
        {"tone.opus", true, "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=2 "
                      "-af volume=4 -c:a libopus -b:a 128k tone.opus"},
        {"tone.mp3", true, "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=1000:sample_rate=44100:duration=2 "
                     "-af 'volume=4,pan=stereo|c0=c0|c1=c0' -c:a libmp3lame -b:a 192k tone.mp3"},
    };
    for (const auto& r : recordings) {
        SCOPED_TRACE(r.file);
        sh(r.make);
        const auto voice = voiceOf(r.file);
        EXPECT_NEAR(double(voice.size()), 2 * 22050, 0.01 * 22050);
        EXPECT_NEAR(CrossingFrequency(voice), 1000, 1);
        const Tone tone = MeasureTone(voice, 1000);
        EXPECT_NEAR(Db(tone.amplitude), Db(0.5), r.lossy ? 0.5 : 0.05);
        EXPECT_GT(tone.snrDb, r.lossy ? 40 : 60);
    }
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(AnyInput, EveryEncodingCarriesTheTone) {
    sh("sox -D -n -r 44100 -c 2 -b 16 tone.wav synth 1 sine 1000 vol 0.5");
    const struct {
        voice::VoiceEncoding encoding;
        double minSnrDb;
    } encodings[] = {{voice::VoiceEncoding::Pcm16, 60}, {voice::VoiceEncoding::Pcm8, 30},
                     {voice::VoiceEncoding::Adpcm4, 20}};
    for (const auto& e : encodings) {
        const Tone tone = MeasureTone(voiceOf("tone.wav", e.encoding), 1000);
        EXPECT_NEAR(Db(tone.amplitude), Db(0.5), 0.5) << int(e.encoding);
        EXPECT_GT(tone.snrDb, e.minSnrDb) << int(e.encoding);
    }
}

TEST_F(AnyInput, ToneAboveTheDevicesBandIsRemoved) {
    // 15 kHz lies above 11025 Hz: whatever passes, or folds back to 7050 Hz,
    // must be 90 dB below the tone.
    // Faded in and out: a tone switched on at once clicks across the band.
    sh("sox -D -n -r 44100 -c 1 -b 24 high.wav synth 2 sine 15000 vol 0.9 fade 0.2 2 0.2");
    const auto voice = voiceOf("high.wav");
    ASSERT_GT(voice.size(), 40000u);
    EXPECT_LT(Db(MeasureTone(voice, 7050).amplitude / 0.9), -90);
    double energy = 0;
    for (std::size_t i = 5000; i + 5000 < voice.size(); ++i) energy += double(voice[i]) * voice[i];
    const double rms = std::sqrt(energy / double(voice.size() - 10000)) / 32768;
    EXPECT_LT(Db(rms / (0.9 / std::sqrt(2.0))), -90) << "all that is left, dither included";
}

TEST_F(AnyInput, OppositeStereoChannelsMixToSilence) {
    sh("sox -D -n -r 44100 -c 1 -b 24 mono.wav synth 1 sine 440 vol 0.7 "
       "&& sox -D mono.wav -c 2 opposite.wav remix 1 1v-1");
    const auto voice = voiceOf("opposite.wav");
    ASSERT_NEAR(double(voice.size()), 22050, 10);
    EXPECT_EQ(voice, std::vector<int16_t>(voice.size(), 0));
}

TEST_F(AnyInput, NormalizeBringsThePeakToMinusOneDb) {
    for (const char* level : {"0.1", "0.99"}) {
        SCOPED_TRACE(level);
        sh(std::string("sox -D -n -r 48000 -c 2 -b 24 quiet.wav synth 1 sine 700 vol ") + level);
        converter.AnyInput.normalize = true;
        const auto voice = voiceOf("quiet.wav");
        int peak = 0;
        for (int16_t s : voice) peak = std::max(peak, std::abs(int(s)));
        EXPECT_NEAR(Db(peak / 32768.0), -1.0, 0.1);
    }
}

TEST_F(AnyInput, SixteenBitMonoAtTheDevicesRateStaysExact) {
    // Nothing to mix, resample or dither: every sample as it was, the first
    // one included.
    std::vector<int16_t> samples;
    for (int i = 0; i < 1000; ++i) samples.push_back(int16_t((i * 7919) % 65536 - 32768));
    write("exact.wav", SimpleWav(samples));
    EXPECT_EQ(voiceOf("exact.wav"), samples);
}

TEST_F(AnyInput, TrimCutsQuietEndsBelowTheGateThreshold) {
    // A tone between stretches of exact silence, and the same with a faint
    // hiss (about 30 steps) throughout.
    sh("sox -D -n -r 44100 -c 1 -b 16 padded.wav synth 1 sine 1000 vol 0.5 pad 0.5 0.7 "
       "&& sox -D -n -r 44100 -c 1 -b 16 hiss.wav synth 2.2 whitenoise vol 0.001 "
       "&& sox -D -m -v 1 padded.wav -v 1 hiss.wav hissing.wav");
    const struct {
        const char* file;
        int32_t threshold;
        double seconds;
    } cases[] = {
        {"padded.wav", 127, 1.0},
        {"padded.wav", 0, 1.0},  // the gate off: exact silence goes, resampled or not
        {"hissing.wav", 127, 1.0},
        {"hissing.wav", 0, 2.2},
    };
    converter.AnyInput.trim = true;
    for (const auto& c : cases) {
        converter.NoiseGateThreshold = c.threshold;
        const auto voice = voiceOf(c.file);
        // The resampler's filter rings for a few milliseconds either side.
        EXPECT_NEAR(double(voice.size()), c.seconds * 22050, 400) << c.file << " " << c.threshold;
    }
}

// Damaged and odd inputs get the plain path's message for the same kind of
// failure; only a recording cut short leaves a voice, with what there was.
TEST_F(AnyInput, DamageIsReportedAsThePlainPathReportsIt) {
    // Noise, so that every format's half really is half of the sound.
    sh("sox -D -n -r 44100 -c 2 -b 16 long.wav synth 4 whitenoise vol 0.3 "
       "&& sox -D long.wav long.flac "
       "&& ffmpeg -nostdin -v error -i long.wav -c:a libmp3lame -b:a 128k long.mp3 "
       "&& ffmpeg -nostdin -v error -i long.wav -c:a libvorbis long.ogg");
    std::vector<int16_t> plain(22050);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = int16_t((i * 7919) % 20000 - 10000);
    write("device.wav", SimpleWav(plain));
    const auto half = [&](const std::string& from, const std::string& to) {
        auto bytes = readAll(path(from));
        bytes.resize(bytes.size() / 2);
        return write(to, bytes);
    };
    auto damaged = readAll(path("long.mp3"));
    for (std::size_t i = damaged.size() / 3; i < damaged.size() / 3 + 3000; ++i) damaged[i] = uint8_t(i * 37);
    Bytes id3Only;
    id3Only.id("ID3").raw({4, 0, 0, 0, 0, 0, 20}).fill(20).fill(100, 0x55);
    // A FLAC stream that announces 2^35 samples at 1000 Hz: refused before
    // anything is decoded or written.
    Bytes flac;
    flac.id("fLaC").raw({0x80, 0, 0, 34, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0});
    flac.raw({0x00, 0x3E, 0x80 | 0x00, 0xF8}).raw({0, 0, 0, 0}).fill(16);
    std::filesystem::create_directory(path("folder.wav"));
    ASSERT_EQ(::mkfifo(path("pipe.wav").c_str(), 0600), 0);

    const char* const cutShort = "Неожиданный конец файла";
    const char* const badFormat = "Неверный формат файла";
    const struct {
        std::string file;
        const char* message;
        bool voiceLeft;
        bool plainToo;  // a file the plain path reads too: the same message there
    } cases[] = {
        {half("device.wav", "half.wav"), cutShort, true, true},
        {half("long.wav", "half44.wav"), cutShort, true, false},
        {half("long.flac", "half.flac"), cutShort, true, false},
        {half("long.mp3", "half.mp3"), cutShort, true, false},
        {half("long.ogg", "half.ogg"), cutShort, true, false},
        {write("damaged.mp3", damaged), badFormat, false, false},
        {write("short.mp3", std::vector<uint8_t>(100, 0x55)), badFormat, false, false},
        {write("noise.mp3", std::vector<uint8_t>(3000, 0x55)), badFormat, false, false},
        {write("tag.mp3", id3Only.bytes()), badFormat, false, false},
        {write("empty.wav", {}), badFormat, false, false},
        {write("huge.flac", flac.bytes()), "Запись слишком длинна для голосового файла", false, false},
        {path("folder.wav"), "Файл не найден", false, true},
        {path("missing.wav"), "Файл не найден", false, true},
        {path("pipe.wav"), "Не обычный файл", false, true},
        {"/dev/null", "Не обычный файл", false, true},
    };
    prompt.fallback = platform::IDIGNORE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The input layer last: its voice is the one looked at below.
        for (const bool anyInput : {false, true}) {
            if (!anyInput && !c.plainToo) continue;
            converter.AnyInput.enabled = anyInput;
            prompt.shown.clear();
            EXPECT_EQ(converter.ConvertWavFile(c.file, voice::VoiceEncoding::Pcm16), platform::IDIGNORE);
            ASSERT_EQ(prompt.shown.size(), 1u);
            EXPECT_EQ(prompt.shown[0].caption, c.message) << (anyInput ? "any input" : "plain");
            EXPECT_EQ(prompt.shown[0].text, c.file);
        }
        const std::string voicePath = VoiceFilePathFor(c.file);
        if (c.file.rfind("/dev/", 0) == 0) continue;
        EXPECT_EQ(std::filesystem::exists(voicePath), c.voiceLeft);
        if (!c.voiceLeft) continue;
        // What there was, and a header that says how much: the loader takes it.
        const auto vf = voice::ReadVoiceFile(voicePath);
        ASSERT_TRUE(vf);
        EXPECT_GT(vf->header.sampleCount, 22050 / 2 - 1000);
        EXPECT_EQ(vf->data.size(), std::size_t(vf->header.dataLength));
        EXPECT_EQ(vf->header.dataLength, voice::DataLengthFor(vf->header.sampleCount, voice::VoiceEncoding::Pcm16));
        std::filesystem::remove(voicePath);
    }
    // The plain path's half file, through the input layer: every sample
    // there was, the first one included.
    converter.AnyInput.enabled = true;
    prompt.shown.clear();
    ASSERT_EQ(converter.ConvertWavFile(path("half.wav"), voice::VoiceEncoding::Pcm16), platform::IDIGNORE);
    const auto vf = voice::ReadVoiceFile(path("half.TRV"));
    ASSERT_TRUE(vf);
    const std::size_t there = (readAll(path("half.wav")).size() - 44) / 2;
    EXPECT_EQ(voice::DecodeVoiceData(vf->data, vf->header.sampleCount, vf->header.encoding),
              std::vector<int16_t>(plain.begin(), plain.begin() + std::ptrdiff_t(there)));
}

// A NaN or an infinity in a float recording is one silent sample, not a
// stretch silenced by the resampler, and does not upset normalizing.
TEST_F(AnyInput, NonFiniteSamplesAreSilence) {
    const auto floatWav = [&](const std::string& name, uint32_t rate, float bad) {
        Bytes b;
        const uint32_t n = 20000;
        b.id("RIFF").u32(36 + 4 * n).id("WAVE").id("fmt ").u32(16);
        b.u16(3).u16(1).u32(rate).u32(rate * 4).u16(4).u16(32);
        b.id("data").u32(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            float s = float(0.1 * std::sin(double(i) * 0.05));
            if (i == 5000 || i == 12000) s = bad;
            uint32_t u;
            std::memcpy(&u, &s, 4);
            b.u32(u);
        }
        return write(name, b.bytes());
    };
    for (const bool normalize : {false, true}) {
        converter.AnyInput.normalize = normalize;
        for (const uint32_t rate : {22050u, 44100u}) {
            SCOPED_TRACE(testing::Message() << rate << (normalize ? " normalized" : ""));
            floatWav("zero.wav", rate, 0.0f);
            const auto reference = voiceOf("zero.wav");
            for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
                floatWav("bad.wav", rate, bad);
                EXPECT_EQ(voiceOf("bad.wav"), reference) << bad;
            }
            int peak = 0;
            for (int16_t s : reference) peak = std::max(peak, std::abs(int(s)));
            // Normalized: -1 dBFS exactly; the resampler rings a little at the
            // silenced samples.
            EXPECT_NEAR(peak, normalize ? 29205 : 3300, normalize ? 2 : 80);
        }
    }
}

// Streaming: the reader holds the same buffers for a recording ten times
// as long, and its normalize pass finds the same peak.
TEST_F(AnyInput, ReaderMemoryDoesNotGrowWithTheRecording) {
    sh("sox -D -n -r 44100 -c 2 -b 24 short.wav synth 3 sine 700 vol 0.5 "
       "&& sox -D -n -r 44100 -c 2 -b 24 long.wav synth 30 sine 700 vol 0.5 "
       "&& ffmpeg -nostdin -v error -i short.wav -c:a libmp3lame -b:a 128k short.mp3 "
       "&& ffmpeg -nostdin -v error -i long.wav -c:a libmp3lame -b:a 128k long.mp3");
    for (const char* type : {".wav", ".mp3"}) {
        SCOPED_TRACE(type);
        std::size_t buffers[2] = {};
        float peaks[2] = {};
        uint64_t samples[2] = {};
        int i = 0;
        for (const char* length : {"short", "long"}) {
            platform::InputFile input = platform::InputFile::Open(path(std::string(length) + type));
            ASSERT_TRUE(input);
            FileRecordingBytes bytes(std::move(input));
            RecordingSettings settings;
            settings.normalize = true;
            RecordingStatus failure{};
            const auto reader = RecordingReader::Open(bytes, settings, failure);
            ASSERT_TRUE(reader);
            std::vector<int16_t> block(4096);
            while (reader->read(block.data(), block.size()) == block.size()) {
            }
            EXPECT_EQ(reader->status(), RecordingStatus::Read);
            buffers[i] = reader->bufferBytes();
            peaks[i] = reader->peak();
            samples[i++] = reader->samplesRead();
        }
        EXPECT_EQ(buffers[0], buffers[1]);
        EXPECT_LT(buffers[1], 2u << 20);
        EXPECT_NEAR(peaks[0], peaks[1], 0.002);
        EXPECT_NEAR(peaks[1], 0.5, 0.04);
        EXPECT_NEAR(double(samples[1]) / double(samples[0]), 10, 0.05);
    }
}

TEST_F(AnyInput, FileBytesReadLikeMemory) {
    std::vector<uint8_t> content(200000);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 131 + i / 256);
    platform::InputFile input = platform::InputFile::Open(write("bytes.bin", content));
    ASSERT_TRUE(input);
    const auto file = std::make_unique<FileRecordingBytes>(std::move(input));
    MemoryRecordingBytes memory(content);
    ASSERT_EQ(file->size(), memory.size());
    // In order and out of it, small and large, across the read-ahead's edge,
    // at and past the end.
    const struct {
        int64_t offset;
        std::size_t count;
    } reads[] = {{0, 12},      {12, 400},   {65530, 20},  {100, 10},     {0, 70000},
                 {65536, 1},   {131000, 5000}, {199990, 100}, {200000, 1}, {250000, 4},
                 {-1, 4},      {5, 0},      {70000, 130000}, {1000, 300}};
    for (const auto& r : reads) {
        std::vector<uint8_t> a(r.count + 1, 0xEE), b(r.count + 1, 0xEE);
        const std::size_t gotFile = file->readAt(r.offset, a.data(), r.count);
        const std::size_t gotMemory = memory.readAt(r.offset, b.data(), r.count);
        EXPECT_EQ(gotFile, gotMemory) << r.offset << "+" << r.count;
        EXPECT_EQ(a, b) << r.offset << "+" << r.count;
    }
}

TEST(RecordingReader, LongerThanAllowedIsRefusedWhileDecoding) {
    // A WAV that hides its length (data size 0xFFFFFFFF, as streams write it).
    Bytes wav = WavHead();
    wav.id("data").u32(0xFFFFFFFF).fill(2 * 5000, 1);
    MemoryRecordingBytes bytes(wav.bytes());
    RecordingSettings settings;
    settings.maxSamples = 4999;
    EXPECT_EQ(ReadAnyRecording(bytes, settings).status, RecordingStatus::TooLong);
    settings.maxSamples = 5000;
    const auto read = ReadAnyRecording(bytes, settings);
    EXPECT_EQ(read.status, RecordingStatus::Read);
    EXPECT_EQ(read.samples, std::vector<int16_t>(5000, 257));
}

TEST(RecordingReader, DitherIsTriangularAndLeavesTheGridAlone) {
    std::vector<float> onGrid = {0.0f, 0.5f, -1.0f, 1.0f, 100.0f / 32768};
    EXPECT_EQ(DitherTo16Bits(onGrid), (std::vector<int16_t>{0, 16384, -32768, 32767, 100}));

    // Half a step: rounds either way, never further than the nearest steps, on average
    // to the true value.
    const std::vector<float> half(100000, 0.5f / 32768);
    const auto d = DitherTo16Bits(half);
    double sum = 0;
    for (int16_t s : d) {
        ASSERT_GE(s, 0);
        ASSERT_LE(s, 1);
        sum += s;
    }
    EXPECT_NEAR(sum / double(d.size()), 0.5, 0.01);
}

}  // namespace
}  // namespace converter::test
