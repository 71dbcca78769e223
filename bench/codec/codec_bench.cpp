// Encoder and decoder speed on a minute of sound that sweeps through loud
// and quiet passages, so the step index wanders over its whole range.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "voice/adpcm.h"

namespace {

// One minute at 22050 samples a second is 1,323,000 samples, which packs into 661,500 bytes of two
// codes each.
constexpr std::size_t kSamples = 22050 * 60;

const std::vector<int16_t>& Recording() {
    // Built once, on the first call, and shared by all three benchmarks; each calls it before its
    // timing loop, so generating the sound is never timed.
    static const std::vector<int16_t> samples = [] {
        std::vector<int16_t> s(kSamples);
        uint32_t noise = 12345;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = double(i) / 22050.0;
            // Loudness swings between 0 and 1 every 4 seconds (0.25 Hz), which drives the step
            // index up and down.
            const double loudness = 0.5 + 0.5 * std::sin(2 * M_PI * 0.25 * t);
            // Linear congruential step; its top 16 bits less 32768 span -32768..32767, so the
            // noise term stays within ±512.
            noise = noise * 1664525u + 1013904223u;
            const double v = loudness * (20000.0 * std::sin(2 * M_PI * (200 + 50 * t) * t)) +
                             double(int32_t(noise >> 16) - 32768) / 64.0;
            s[i] = static_cast<int16_t>(std::lround(v));
        }
        return s;
    }();
    return samples;
}

void BM_AdpcmEncodePacked(benchmark::State& st) {
    const auto& in = Recording();
    std::vector<uint8_t> out((in.size() + 1) / 2);
    for (auto _ : st) {
        // A fresh state each pass, so every iteration codes the same input from the same start.
        voice::AdpcmState state;
        voice::AdpcmEncodePacked(in.data(), in.size(), out.data(), state);
        // Keeps the compiler from dropping the stores to out as unused.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_AdpcmEncodePacked)->Unit(benchmark::kMillisecond);

void BM_AdpcmEncodeSample(benchmark::State& st) {
    const auto& in = Recording();
    std::vector<uint8_t> out(in.size());
    for (auto _ : st) {
        voice::AdpcmState state;
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = voice::AdpcmEncodeSample(in[i], state);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_AdpcmEncodeSample)->Unit(benchmark::kMillisecond);

void BM_AdpcmDecodePacked(benchmark::State& st) {
    const auto& in = Recording();
    std::vector<uint8_t> packed((in.size() + 1) / 2);
    // Encoded once, before timing, so only decoding is measured.
    voice::AdpcmState encoder;
    voice::AdpcmEncodePacked(in.data(), in.size(), packed.data(), encoder);
    std::vector<int16_t> out(in.size());
    for (auto _ : st) {
        voice::AdpcmState state;
        // The count is samples, not packed bytes.
        voice::AdpcmDecodePacked(packed.data(), out.size(), out.data(), state);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_AdpcmDecodePacked)->Unit(benchmark::kMillisecond);

}  // namespace
