#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "voice/adpcm.h"

namespace voice {
namespace {

struct EncodeStep {
    int16_t sample;
    uint8_t code;
    int16_t predicted;
    int8_t stepIndex;
};

// Runs a series from (0, 0) and checks code and state after every sample.
void ExpectEncoderSeries(const std::vector<EncodeStep>& series) {
    AdpcmState state;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto& s = series[i];
        SCOPED_TRACE(testing::Message() << "sample #" << i << " = " << s.sample);
        EXPECT_EQ(AdpcmEncodeSample(s.sample, state), s.code);
        EXPECT_EQ(state.predicted, s.predicted);
        EXPECT_EQ(state.stepIndex, s.stepIndex);
    }
}

TEST(AdpcmEncode, KnownSeriesFromStart) {
    ExpectEncoderSeries({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    ExpectEncoderSeries({{32767, 7, 11, 8}, {32767, 7, 41, 16}, {32767, 7, 104, 24}, {32767, 7, 240, 32}});
    ExpectEncoderSeries({{-32768, 15, -11, 8}, {-32768, 15, -41, 16}, {-32768, 15, -104, 24},
                         {-32768, 15, -240, 32}});
    ExpectEncoderSeries({{32767, 7, 11, 8}, {32767, 7, 41, 16}, {32767, 7, 104, 24},
                         {32767, 7, 240, 32}, {-32768, 15, -53, 40}, {0, 0, -11, 39},
                         {1000, 7, 563, 47}, {-1000, 15, -670, 55}});
}

TEST(AdpcmEncode, PredictionClampsAtBothEnds) {
    struct Case {
        AdpcmState from;
        int16_t sample;
        uint8_t code;
        int16_t predicted;
        int8_t stepIndex;
    };
    const Case cases[] = {
        // The device's lower clamp is -32767, never -32768.
        {{-32700, 60}, -32768, 8, -32767, 59},
        {{32700, 60}, 32767, 0, 32767, 59},
        {{-32767, 88}, -32768, 8, -32767, 87},
        {{-32000, 88}, -32768, 8, -32767, 87},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.predicted << "," << int(c.from.stepIndex));
        AdpcmState state = c.from;
        EXPECT_EQ(AdpcmEncodeSample(c.sample, state), c.code);
        EXPECT_EQ(state.predicted, c.predicted);
        EXPECT_EQ(state.stepIndex, c.stepIndex);
    }
}

TEST(AdpcmDecode, ClampsPredictionAndStepIndex) {
    struct Case {
        AdpcmState from;
        uint8_t code;
        int16_t result;
        int8_t stepIndex;
    };
    const Case cases[] = {
        {{-32760, 88}, 15, -32767, 88},
        {{32760, 88}, 7, 32767, 88},
        {{0, 0}, 0, 0, 0},
        {{0, 0}, 1, 1, 0},
        {{0, 0}, 2, 3, 0},
        {{0, 0}, 3, 4, 0},
        {{0, 85}, 7, 32767, 88},
        {{0, 0}, 7, 11, 8},
        {{0, 0}, 15, -11, 8},
        // Only the nibble counts: a whole byte passed in decodes as its low half.
        {{0, 0}, 0xF7, 11, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " at " << c.from.predicted
                                        << "," << int(c.from.stepIndex));
        AdpcmState state = c.from;
        EXPECT_EQ(AdpcmDecodeSample(c.code, state), c.result);
        EXPECT_EQ(state.predicted, c.result);
        EXPECT_EQ(state.stepIndex, c.stepIndex);
    }
}

std::vector<int16_t> RandomSamples(std::size_t n, uint32_t rngStart) {
    std::mt19937 rng(rngStart);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::vector<int16_t> s(n);
    for (auto& x : s) x = static_cast<int16_t>(any(rng));
    return s;
}

TEST(AdpcmCodec, DecoderReproducesEncoderPredictions) {
    // Full-scale noise drives the step index to both ends and the
    // prediction into both clamps.
    for (const auto& samples : {RandomSamples(20001, 1), RandomSamples(4096, 2)}) {
        AdpcmState encoder;
        AdpcmState decoder;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const uint8_t code = AdpcmEncodeSample(samples[i], encoder);
            ASSERT_LE(code, 15);
            ASSERT_EQ(AdpcmDecodeSample(code, decoder), encoder.predicted) << "sample #" << i;
            ASSERT_EQ(decoder.stepIndex, encoder.stepIndex) << "sample #" << i;
            ASSERT_GE(encoder.predicted, -32767);
        }
    }
}

// The converter encodes whole runs; it must give the very codes and state of
// the per-sample encoder. Every sample value from a spread of states.
TEST(AdpcmCodec, RunEncoderMatchesPerSampleEncoderFromEveryStepIndex) {
    for (int index = 0; index <= 88; ++index) {
        for (int predicted : {-32767, -12345, -1, 0, 1, 9999, 32767}) {
            for (int sample = -32768; sample <= 32767; sample += 7) {
                AdpcmState one{int16_t(predicted), int8_t(index)};
                AdpcmState run = one;
                const int16_t s = static_cast<int16_t>(sample);
                const uint8_t code = AdpcmEncodeSample(s, one);
                uint8_t packed = 0xAA;
                AdpcmEncodePacked(&s, 1, &packed, run);
                ASSERT_EQ(packed, uint8_t(code << 4))
                    << "index " << index << " predicted " << predicted << " sample " << sample;
                ASSERT_EQ(run.predicted, one.predicted);
                ASSERT_EQ(run.stepIndex, one.stepIndex);
            }
        }
    }
}

TEST(AdpcmCodec, PackedRunsMatchPerSampleCalls) {
    for (std::size_t n : {0u, 1u, 2u, 5u, 1000u, 1001u}) {
        const auto samples = RandomSamples(n, uint32_t(n) + 7);
        AdpcmState single;
        std::vector<uint8_t> expected((n + 1) / 2, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const uint8_t code = AdpcmEncodeSample(samples[i], single);
            expected[i / 2] |= (i % 2 == 0) ? uint8_t(code << 4) : code;
        }
        AdpcmState run;
        std::vector<uint8_t> packed((n + 1) / 2, 0xEE);
        AdpcmEncodePacked(samples.data(), n, packed.data(), run);
        EXPECT_EQ(packed, expected) << n << " samples";
        EXPECT_EQ(run.predicted, single.predicted);

        AdpcmState decoder;
        std::vector<int16_t> decoded(n);
        AdpcmDecodePacked(packed.data(), n, decoded.data(), decoder);
        AdpcmState check;
        for (std::size_t i = 0; i < n; ++i) {
            const uint8_t code = (i % 2 == 0) ? packed[i / 2] >> 4 : packed[i / 2] & 0x0F;
            ASSERT_EQ(decoded[i], AdpcmDecodeSample(code, check)) << "sample #" << i;
        }
    }
}

TEST(AdpcmCodec, ToneSurvivesEncodingWithGoodSnr) {
    // A second of a 440 Hz tone at half scale, as a voice would carry it.
    std::vector<int16_t> tone(22050);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440 * i / 22050.0)));
    std::vector<uint8_t> packed((tone.size() + 1) / 2);
    AdpcmState encoder;
    AdpcmEncodePacked(tone.data(), tone.size(), packed.data(), encoder);
    std::vector<int16_t> decoded(tone.size());
    AdpcmState decoder;
    AdpcmDecodePacked(packed.data(), decoded.size(), decoded.data(), decoder);

    // The first few milliseconds are the step size climbing from its start.
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 220; i < tone.size(); ++i) {
        signal += double(tone[i]) * tone[i];
        noise += double(tone[i] - decoded[i]) * (tone[i] - decoded[i]);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 25.0);
}

}  // namespace
}  // namespace voice
