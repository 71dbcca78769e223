// Arbitrary samples through the searching ADPCM encoder, from a start state
// and with a survivor count the first bytes pick: its codes must decode,
// with the device's decoder, to exactly the samples it predicted, its error
// must be the real one, and never above the per-sample encoder's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "voice/adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    voice::AdpcmState start;
    start.stepIndex = int8_t(data[0] % 89);
    start.predicted = int16_t(std::max(-32767, int(int16_t(data[1] | data[2] << 8))));
    const int survivors = 1 + data[3] % voice::AdpcmSearchEncoder::kMaxSurvivors;
    std::vector<int16_t> samples((size - 4) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), data + 4, samples.size() * 2);

    std::vector<uint8_t> codes(samples.size());
    std::vector<int16_t> predicted(samples.size());
    voice::AdpcmState end = start;
    voice::AdpcmSearchEncoder encoder(survivors);
    const uint64_t error = encoder.encode(samples.data(), samples.size(), codes.data(), predicted.data(), end);

    voice::AdpcmState decoder = start;
    voice::AdpcmState plain = start;
    uint64_t decodedError = 0;
    uint64_t plainError = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (codes[i] > 15) std::abort();
        const int16_t d = voice::AdpcmDecodeSample(codes[i], decoder);
        if (d != predicted[i] || d < -32767) std::abort();
        const int64_t e = int64_t(samples[i]) - d;
        decodedError += uint64_t(e * e);
        voice::AdpcmEncodeSample(samples[i], plain);
        const int64_t p = int64_t(samples[i]) - plain.predicted;
        plainError += uint64_t(p * p);
    }
    if (error != decodedError) std::abort();
    if (decoder.predicted != end.predicted || decoder.stepIndex != end.stepIndex) std::abort();
    if (samples.size() <= voice::AdpcmSearchEncoder::kSpan && error > plainError) std::abort();
    return 0;
}
