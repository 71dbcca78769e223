// One loudness for a set of voices: the meter on signals of known loudness,
// and recordings of every kind brought to the target, measured again on
// the decoded voices.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "converter/core/loudness.h"
#include "converter/tests/wav_fixture.h"

namespace converter::test {
namespace {

using voice::VoiceEncoding;

std::vector<float> Sine(double seconds, double hz, double amplitude) {
    std::vector<float> s(std::size_t(seconds * voice::kVoiceSampleRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / voice::kVoiceSampleRate));
    return s;
}

struct Measured {
    double loudness;
    double truePeakDb;
};
Measured Measure(const std::vector<float>& samples) {
    LoudnessMeter meter;
    // In uneven blocks, as the input layer hands them out.
    for (std::size_t at = 0; at < samples.size(); at += 7000)
        meter.add(std::span(samples).subspan(at, std::min<std::size_t>(7000, samples.size() - at)));
    return {meter.loudness(), 20 * std::log10(meter.truePeak())};
}
Measured Measure(const std::vector<int16_t>& samples) {
    std::vector<float> f(samples.size());
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = float(samples[i] / 32768.0);
    return Measure(f);
}

// A 1 kHz sine of amplitude A reads 20 log10(A) - 3.01 LUFS.
TEST(LoudnessMeter, ReadsSignalsOfKnownLoudness) {
    struct Case {
        const char* what;
        std::vector<float> samples;
        double lufs;
    };
    const Case cases[] = {
        {"2 s at -20 dBFS", Sine(2, 1000, 0.1), -23.01},
        {"10 s at -6 dBFS", Sine(10, 1000, 0.5), -9.03},
        // Shorter than one gating block: the content's loudness, not that
        // of the clip diluted by the silence around it in the window.
        {"0.15 s at -20 dBFS", Sine(0.15, 1000, 0.1), -23.01},
        {"a single period", Sine(0.001, 1000, 0.1), -23.01},
        // Below the absolute gate of -70 LUFS: still a finite value.
        {"2 s at -80 dBFS", Sine(2, 1000, 0.0001), -83.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Measured m = Measure(c.samples);
        EXPECT_NEAR(m.loudness, c.lufs, c.samples.size() < 100 ? 1.0 : 0.2);
    }
    EXPECT_EQ(Measure(std::vector<float>(44100, 0.0f)).loudness, -INFINITY);
    EXPECT_EQ(Measure(std::vector<float>{}).loudness, -INFINITY);
}

TEST(LoudnessMeter, GainStopsAtTheTruePeakCeiling) {
    // -23 LUFS to -16: 7 dB up, room enough below -1 dBTP.
    LoudnessGain g = GainToLoudness(-23, 0.1, -16);
    EXPECT_NEAR(20 * std::log10(g.gain), 7, 1e-9);
    EXPECT_EQ(g.shortBy, 0);
    // Peak at -3 dBTP: 2 dB of room, 5 short.
    g = GainToLoudness(-23, std::pow(10, -3 / 20.0), -16);
    EXPECT_NEAR(20 * std::log10(g.gain), 2, 1e-9);
    EXPECT_NEAR(g.shortBy, 5, 1e-9);
    // Louder than the target: down, never short.
    g = GainToLoudness(-8, 1.0, -16);
    EXPECT_NEAR(20 * std::log10(g.gain), -8, 1e-9);
    EXPECT_EQ(g.shortBy, 0);
    // Silence: nothing to scale, no division by zero.
    for (const auto& [lufs, peak] : {std::pair{-INFINITY, 0.0}, {-INFINITY, 0.5}, {-40.0, 0.0}}) {
        g = GainToLoudness(lufs, peak, -16);
        EXPECT_EQ(g.gain, 1.0);
        EXPECT_EQ(g.shortBy, 0.0);
    }
    EXPECT_EQ(LoudnessShortMessage(4.66), "Громкость ниже цели на 4,7 дБ");
}

std::vector<int16_t> ToSamples(const std::vector<float>& f) {
    std::vector<int16_t> s(f.size());
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = int16_t(std::lround(std::clamp(f[i] * 32768.0, -32768.0, 32767.0)));
    return s;
}

// Device WAVs of very different loudness and length, converted with a
// target: each decoded voice reads the target within 1 LU, or is named
// short of it; none passes -1 dBTP.
TEST_F(ConverterTest, LoudnessBringsEveryRecordingToTheTarget) {
    std::vector<int16_t> square(22050 * 2);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 25) % 2 ? 32767 : -32768;
    // Full-scale clicks, 0.1 s apart: quiet as a whole, yet at the ceiling.
    std::vector<int16_t> clicks(22050 * 2, 0);
    for (std::size_t i = 0; i < clicks.size(); i += 2205) clicks[i] = 32767;
    std::vector<int16_t> call = ToSamples(Sine(1.5, 2500, 0.02));
    for (std::size_t i = 0; i < call.size(); ++i)
        call[i] = int16_t(call[i] * (0.2 + 0.8 * std::abs(std::sin(double(i) / 3000))));
    struct Case {
        const char* what;
        std::vector<int16_t> samples;
        bool short_;  // the peak ceiling stops it
    };
    const Case cases[] = {
        {"quiet tone", ToSamples(Sine(3, 440, 0.01)), false},
        {"loud tone", ToSamples(Sine(1, 440, 0.99)), false},
        {"short clip", ToSamples(Sine(0.2, 1500, 0.05)), false},
        {"very quiet, a few steps of the 16-bit grid", ToSamples(Sine(2, 300, 0.0004)), false},
        {"call with a swelling level", call, false},
        {"clipped square", square, false},
        {"clicks", clicks, true},
    };
    converter.AnyInput.loudness = -20.0;
    for (const auto encoding : {VoiceEncoding::Pcm16, VoiceEncoding::Adpcm4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", encoding " << int(encoding));
            prompt.shown.clear();
            const auto vf = convert(SimpleWav(c.samples), encoding);
            ASSERT_TRUE(vf);
            const Measured m =
                Measure(voice::DecodeVoiceData(vf->data, vf->header.sampleCount, vf->header.encoding));
            EXPECT_LE(m.truePeakDb, -1.0 + 0.3);
            if (c.short_) {
                ASSERT_EQ(prompt.shown.size(), 1u);
                EXPECT_EQ(prompt.shown[0].caption.rfind("Громкость ниже цели на ", 0), 0u);
                EXPECT_EQ(prompt.shown[0].text, path("rec.wav"));
                EXPECT_LT(m.loudness, -20.0);
            } else {
                EXPECT_TRUE(prompt.shown.empty());
                EXPECT_NEAR(m.loudness, -20.0, 1.0);
            }
        }
    }
}

TEST_F(ConverterTest, LoudnessLeavesSilenceSilentAndRefusesOtherKindsAsBefore) {
    converter.AnyInput.loudness = -16.0;
    const auto silent = convert(SimpleWav(std::vector<int16_t>(30000, 0)), VoiceEncoding::Pcm16);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->data, std::vector<uint8_t>(silent->data.size(), 0));
    EXPECT_GE(silent->header.sampleCount, 29999);
    EXPECT_TRUE(prompt.shown.empty());

    // A stereo WAV is still for the input layer only.
    FormatFields stereo;
    stereo.channels = 2;
    prompt.fallback = platform::IDIGNORE;
    const std::string in = write("stereo.wav", WavHead(stereo).id("data").u32(8).fill(8).bytes());
    EXPECT_EQ(converter.ConvertWavFile(in, VoiceEncoding::Pcm16), platform::IDIGNORE);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].caption, "Неверный формат файла");
}

}  // namespace
}  // namespace converter::test
