/*
 * Tests a noise gate that zeroes quiet samples once a run of them has lasted long enough, first
 * sample by sample through a fresh gate and then inside the converter. The expected outputs in the
 * table define the behaviour: a sample is quiet when its magnitude is below the threshold, the
 * first `delay` quiet samples of a run pass, and any louder sample starts a new run. A threshold
 * of zero or less makes nothing quiet, and a negative delay zeroes every sample, loud ones
 * included. The conversion test also checks that exact zeros reach the encoder and that the run
 * starts fresh with each file.
 */
#include <gtest/gtest.h>

#include <climits>

#include "converter/core/noise_gate.h"
#include "converter/tests/wav_fixture.h"

namespace converter::test {
namespace {

std::vector<int16_t> Repeat(std::size_t n, int16_t v) { return std::vector<int16_t>(n, v); }

// Concatenates the parts in the order given, so a case can be written as runs of equal samples.
std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Each call builds its own gate, so a quiet run from one case never carries into the next.
std::vector<int16_t> Gated(int32_t threshold, int32_t delay, const std::vector<int16_t>& in) {
    NoiseGate gate(threshold, delay);
    std::vector<int16_t> out;
    for (int16_t s : in) out.push_back(gate.apply(s));
    return out;
}

TEST(NoiseGate, QuietRunsAfterTheDelayBecomeSilence) {
    // Both 126 and -126 count as quiet at threshold 127, because the gate compares magnitudes.
    const auto quiet30 = Join({Repeat(10, 126), Repeat(10, -126), Repeat(10, 5)});
    const auto loud = Repeat(3, 1000);
    // The values sit on both sides of ±127 and include the 16-bit extremes, so one list tests both
    // edges of the threshold.
    const auto varied = std::vector<int16_t>{-32768, -127, -126, 0, 126, 127, 32767};
    struct Case {
        const char* what;
        int32_t threshold;
        int32_t delay;
        std::vector<int16_t> in;
        std::vector<int16_t> out;
    };
    const std::vector<Case> cases = {
        {"30 quiet samples keep 20", 127, 20, quiet30,
         Join({Repeat(10, 126), Repeat(10, -126), Repeat(10, 0)})},
        {"127 in the run restarts the count", 127, 20,
         Join({Repeat(15, 3), {127}, Repeat(25, 3)}),
         Join({Repeat(15, 3), {127}, Repeat(20, 3), Repeat(5, 0)})},
        {"-127 in the run restarts the count", 127, 20,
         Join({Repeat(21, 3), {-127}, Repeat(21, 3)}),
         Join({Repeat(20, 3), {0}, {-127}, Repeat(20, 3), {0}})},
        {"loud sound passes", 127, 0, loud, loud},
        {"off passes everything", 0, 0, varied, varied},
        {"threshold 0 never quiet", 0, 5, varied, varied},
        {"negative threshold never quiet", -100, 0, varied, varied},
        {"negative delay silences all", 127, -1, varied, Repeat(varied.size(), 0)},
        {"delay 0 silences quiet at once", 127, 0, varied, {-32768, -127, 0, 0, 0, 127, 32767}},
        {"32769 makes all quiet", 32769, 2, varied, {-32768, -127, 0, 0, 0, 0, 0}},
        {"32768 leaves -32768 loud", 32768, 1, Join({{-32768}, Repeat(3, 32767), {-32768}}),
         {-32768, 32767, 0, 0, -32768}},
        {"extreme threshold", INT32_MIN, 0, varied, varied},
        {"extreme threshold and delay", INT32_MAX, INT32_MAX, varied, varied},
    };
    // The description is streamed into the failure message so that a failing row can be
    // identified.
    for (const auto& c : cases) EXPECT_EQ(Gated(c.threshold, c.delay, c.in), c.out) << c.what;
}

class GateInConversion : public ConverterTest {};

TEST_F(GateInConversion, ConverterAppliesTheGateBeforeEncoding) {
    // The dropped first sample does not count toward the quiet run.
    const auto in = Join({{50}, Repeat(30, 60), {2000}, Repeat(3, 1)});
    converter.NoiseGateThreshold = 127;
    converter.NoiseGateDelay = 20;
    // The converter drops the first sample (the 50), so the quiet run starts at the first 60: 20
    // samples pass and the next 10 become 0.
    auto vf = convert(SimpleWav(in), voice::VoiceEncoding::Pcm16);
    ASSERT_TRUE(vf);
    EXPECT_EQ(voice::DecodeVoiceData(vf->data, vf->header.sampleCount, vf->header.encoding),
              Join({Repeat(20, 60), Repeat(10, 0), {2000}, Repeat(3, 1)}));

    // The ADPCM encoder sees exact zeros: from (0, 0) silence stays code 0.
    converter.NoiseGateDelay = -1;
    // With delay -1 all 11 samples left after the dropped one are zeroed, and at 4 bits each they
    // fill 6 bytes, all of them code 0.
    vf = convert(SimpleWav(Join({{9}, Repeat(11, 30000)})), voice::VoiceEncoding::Adpcm4);
    ASSERT_TRUE(vf);
    EXPECT_EQ(vf->data, std::vector<uint8_t>(6, 0));

    // Every file starts a fresh quiet run.
    converter.NoiseGateDelay = 2;
    // Both passes expect the same output, which shows that the gate's count is reset between
    // files: {0} is dropped, two 10s pass and the rest are zeroed.
    for (int file = 0; file < 2; ++file) {
        vf = convert(SimpleWav(Join({{0}, Repeat(4, 10)})), voice::VoiceEncoding::Pcm16);
        ASSERT_TRUE(vf);
        EXPECT_EQ(voice::DecodeVoiceData(vf->data, vf->header.sampleCount, vf->header.encoding),
                  (std::vector<int16_t>{10, 10, 0, 0}));
    }
}

}  // namespace
}  // namespace converter::test
