// Recordings of any format through the input layer, made in the test with
// sox and ffmpeg; the voices are decoded again and measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "converter/recording_reader.h"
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

TEST_F(AnyInput, FailuresLeaveNoVoiceFile) {
    const std::string garbage = write("noise.mp3", std::vector<uint8_t>(3000, 0x55));
    const std::string empty = write("empty.wav", {});
    const std::string folder = path("folder.wav");
    std::filesystem::create_directory(folder);
    // A FLAC stream that announces 2^35 samples at 1000 Hz: refused before
    // anything is decoded or written.
    Bytes flac;
    flac.id("fLaC").raw({0x80, 0, 0, 34, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0});
    flac.raw({0x00, 0x3E, 0x80 | 0x00, 0xF8}).raw({0, 0, 0, 0}).fill(16);
    const std::string huge = write("huge.flac", flac.bytes());

    prompt.answers = {platform::IDIGNORE, platform::IDIGNORE, platform::IDIGNORE, platform::IDIGNORE,
                      platform::IDIGNORE};
    for (const auto& file : {garbage, empty, folder, path("missing.wav"), huge})
        EXPECT_EQ(converter.ConvertWavFile(file, voice::VoiceEncoding::Pcm16), platform::IDIGNORE);
    ASSERT_EQ(prompt.shown.size(), 5u);
    EXPECT_EQ(prompt.shown[0].caption, "Format not recognised");
    EXPECT_EQ(prompt.shown[0].text, garbage);
    EXPECT_EQ(prompt.shown[1].text, empty);
    EXPECT_EQ(prompt.shown[2].caption, "Файл не найден");
    EXPECT_EQ(prompt.shown[3].caption, "Файл не найден");
    EXPECT_EQ(prompt.shown[4].caption, "Запись слишком длинна для голосового файла");
    EXPECT_EQ(prompt.shown[4].text, huge);
    for (const char* voice : {"noise.TRV", "empty.TRV", "folder.TRV", "missing.TRV", "huge.TRV"})
        EXPECT_FALSE(std::filesystem::exists(path(voice))) << voice;
}

TEST(RecordingReader, LongerThanAllowedIsRefusedWhileDecoding) {
    // A WAV that hides its length (data size 0xFFFFFFFF, as streams write it).
    Bytes wav = WavHead();
    wav.id("data").u32(0xFFFFFFFF).fill(2 * 5000, 1);
    MemoryRecordingBytes bytes(wav.bytes());
    RecordingSettings settings;
    settings.maxSamples = 4999;
    EXPECT_EQ(ReadAnyRecording(bytes, settings).status, RecordingRead::Status::TooLong);
    settings.maxSamples = 5000;
    const auto read = ReadAnyRecording(bytes, settings);
    EXPECT_EQ(read.status, RecordingRead::Status::Read);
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
