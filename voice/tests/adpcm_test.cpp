#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// A minute of sound made of integers only, so it is the same on every
// machine: a triangle wave sweeping up in pitch, swelling and fading, with a
// little noise on it; full-scale noise; full-scale square bursts that drive
// the prediction into both clamps; and near silence. Each kind lasts about
// 1.5 s, long enough for the step index to settle and wander.
std::vector<int16_t> LongSignal(std::size_t n) {
    std::vector<int16_t> s(n);
    uint32_t phase = 0;
    uint32_t rate = 1u << 20;
    uint32_t noise = 1;
    for (std::size_t i = 0; i < n; ++i) {
        noise = noise * 1664525u + 1013904223u;
        rate = rate >= (1u << 28) ? 1u << 20 : rate + 37;
        phase += rate;
        const int triangle = 2 * std::abs(int(phase >> 16) - 32768) - 32768;
        const int swell = int(i >> 6 & 1023);
        int v = 0;
        switch (i >> 15 & 3) {
            case 0: v = triangle * swell / 1024 + (int(noise >> 24) - 128); break;
            case 1: v = int(noise >> 16) - 32768; break;
            case 2: v = (i >> 6 & 1) ? 32767 : -32768; break;
            case 3: v = int(noise >> 28) - 8; break;
        }
        s[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
    return s;
}

// FNV-1a of the bytes and the end state.
uint64_t Fingerprint(const std::vector<uint8_t>& bytes, const AdpcmState& end) {
    uint64_t h = 14695981039346656037u;
    const auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211u; };
    for (uint8_t b : bytes) mix(b);
    mix(uint8_t(end.predicted));
    mix(uint8_t(end.predicted >> 8));
    mix(uint8_t(end.stepIndex));
    return h;
}

// The voices a card already holds were made by this very encoder: on a long
// recording every byte stays what it has always been, for the plain run
// encoder, the per-sample one, and the searching encoder (--quality high).
TEST(AdpcmCodec, LongRecordingEncodesToTheSameBytesAsEver) {
    const auto samples = LongSignal(22050 * 60 + 1);
    std::vector<uint8_t> packed((samples.size() + 1) / 2, 0xEE);
    AdpcmState run;
    AdpcmEncodePacked(samples.data(), samples.size(), packed.data(), run);
    EXPECT_EQ(Fingerprint(packed, run), 0x4fbc05b2bf83d4a8u);

    std::vector<uint8_t> single(packed.size(), 0);
    AdpcmState one;
    for (std::size_t i = 0; i < samples.size(); ++i)
        single[i / 2] |= uint8_t(AdpcmEncodeSample(samples[i], one) << (i % 2 ? 0 : 4));
    EXPECT_EQ(Fingerprint(single, one), Fingerprint(packed, run));

    const std::size_t searched = 3 * AdpcmSearchEncoder::kSpan + 1001;
    std::vector<uint8_t> high((searched + 1) / 2, 0xEE);
    AdpcmState search;
    AdpcmSearchEncoder().encodePacked(samples.data(), searched, high.data(), search);
    EXPECT_EQ(Fingerprint(high, search), 0x17c8a438d86bd2dbu);
}

// The searching encoder: its codes decode, with the device's decoder from
// the start state, to exactly the samples it predicted, and it never does
// worse than the per-sample encoder from the same state.
struct SearchResult {
    std::vector<uint8_t> codes;
    std::vector<int16_t> predicted;
    uint64_t error = 0;
    AdpcmState end;
};

SearchResult Search(const std::vector<int16_t>& samples, AdpcmState from = {},
                    int survivors = AdpcmSearchEncoder::kDefaultSurvivors) {
    SearchResult r;
    r.codes.assign(samples.size(), 0xEE);
    r.predicted.assign(samples.size(), 0);
    r.end = from;
    AdpcmSearchEncoder encoder(survivors);
    r.error = encoder.encode(samples.data(), samples.size(), r.codes.data(), r.predicted.data(), r.end);
    return r;
}

uint64_t SquaredError(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    uint64_t e = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int64_t d = int64_t(a[i]) - b[i];
        e += uint64_t(d * d);
    }
    return e;
}

// What the per-sample encoder's voice decodes to, and its error.
uint64_t PlainError(const std::vector<int16_t>& samples, AdpcmState from = {}) {
    std::vector<int16_t> decoded(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        AdpcmEncodeSample(samples[i], from);
        decoded[i] = from.predicted;
    }
    return SquaredError(samples, decoded);
}

// Checks a search against the decoder: every code a nibble, the decoder in
// step sample for sample, the error the search claims the real one, the
// end state the decoder's, and not worse than the per-sample encoder.
void ExpectSearchDecodes(const std::vector<int16_t>& samples, AdpcmState from = {},
                         int survivors = AdpcmSearchEncoder::kDefaultSurvivors) {
    const SearchResult r = Search(samples, from, survivors);
    AdpcmState decoder = from;
    std::vector<int16_t> decoded(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_LE(r.codes[i], 15) << "sample #" << i;
        decoded[i] = AdpcmDecodeSample(r.codes[i], decoder);
        ASSERT_EQ(decoded[i], r.predicted[i]) << "sample #" << i;
        ASSERT_GE(decoded[i], -32767);
    }
    EXPECT_EQ(r.end.predicted, decoder.predicted);
    EXPECT_EQ(r.end.stepIndex, decoder.stepIndex);
    EXPECT_EQ(r.error, SquaredError(samples, decoded));
    if (samples.size() <= AdpcmSearchEncoder::kSpan) EXPECT_LE(r.error, PlainError(samples, from));
}

std::vector<int16_t> Tone(std::size_t n, double hz, double amplitude) {
    std::vector<int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / 22050.0)));
    return s;
}

TEST(AdpcmSearch, DecodesToWhatItPredictedOnRandomAndExtremeInput) {
    const std::vector<int16_t> fullScaleSquare = [] {
        std::vector<int16_t> s(3000);
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = (i / 40) % 2 ? int16_t(32767) : int16_t(-32768);
        return s;
    }();
    const std::vector<std::pair<const char*, std::vector<int16_t>>> inputs = {
        {"empty", {}},
        {"one sample", {12345}},
        {"silence", std::vector<int16_t>(500, 0)},
        {"stuck at the bottom", std::vector<int16_t>(500, -32768)},
        {"stuck at the top", std::vector<int16_t>(500, 32767)},
        {"full-scale square", fullScaleSquare},
        {"full-scale noise", RandomSamples(5000, 11)},
        {"tone", Tone(4000, 440, 12000)},
        {"whisper", Tone(4000, 3000, 9)},
    };
    for (const auto& [name, samples] : inputs) {
        for (int survivors : {1, 2, AdpcmSearchEncoder::kDefaultSurvivors, AdpcmSearchEncoder::kMaxSurvivors}) {
            SCOPED_TRACE(testing::Message() << name << ", " << survivors << " survivors");
            ExpectSearchDecodes(samples, {}, survivors);
        }
    }
}

// From every step index the search starts right: the state it is given is
// the decoder's, at both clamps too.
TEST(AdpcmSearch, StartsFromEveryStepIndex) {
    const auto noise = RandomSamples(300, 5);
    const auto tone = Tone(300, 1000, 20000);
    for (int index = 0; index <= 88; ++index) {
        for (int predicted : {-32767, -1000, 0, 32767}) {
            SCOPED_TRACE(testing::Message() << "from " << predicted << "," << index);
            ExpectSearchDecodes(noise, {int16_t(predicted), int8_t(index)});
            ExpectSearchDecodes(tone, {int16_t(predicted), int8_t(index)});
        }
    }
}

// A recording longer than one span is searched span after span: the codes
// still decode in one run, and memory stays that of one span.
TEST(AdpcmSearch, LongRunsDecodeAcrossSpans) {
    std::vector<int16_t> samples = Tone(AdpcmSearchEncoder::kSpan * 2 + 1001, 700, 15000);
    const auto noise = RandomSamples(samples.size(), 3);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(samples[i] / 2 + noise[i] / 4);
    ExpectSearchDecodes(samples);

    // Packed as the voice file holds it: the same codes, two to a byte.
    const SearchResult r = Search(samples);
    std::vector<uint8_t> packed((samples.size() + 1) / 2, 0xEE);
    AdpcmState state;
    AdpcmSearchEncoder().encodePacked(samples.data(), samples.size(), packed.data(), state);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ((i % 2 ? packed[i / 2] & 0x0F : packed[i / 2] >> 4), r.codes[i]) << "sample #" << i;
    EXPECT_EQ(packed.back() & 0x0F, 0);  // an odd count: the last low nibble is 0
}

// What the search is for: on music-like sound it comes clearly closer than
// the per-sample encoder: about 1 dB on a fast sweep, over 0.5 dB even on a
// steady tone, which suits the per-sample encoder best.
TEST(AdpcmSearch, ComesCloserThanThePerSampleEncoder) {
    std::vector<int16_t> chirp(22050);
    for (std::size_t i = 0; i < chirp.size(); ++i) {
        const double t = double(i) / 22050.0;
        chirp[i] = int16_t(std::lround(14000 * std::sin(2 * M_PI * (300 * t + 1500 * t * t))));
    }
    const std::pair<std::vector<int16_t>, double> cases[] = {{chirp, 0.8}, {Tone(22050, 440, 16000), 0.5}};
    for (const auto& [samples, least] : cases) {
        const double gain = 10 * std::log10(double(PlainError(samples)) / double(Search(samples).error));
        EXPECT_GT(gain, least);
    }
}

}  // namespace
}  // namespace voice
