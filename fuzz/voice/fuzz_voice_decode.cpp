// Arbitrary voice data in every encoding: decoding gives exactly the sample
// count asked for, whatever the data holds or lacks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "voice/voice_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Two bytes pick the sample count (negative, within or beyond the data,
    // in proportion to it), one the encoding code (unknown codes too).
    const int32_t count = int32_t((data[0] | data[1] << 8) % (4 * size + 64)) - 8;
    const uint8_t encoding = data[2] % 5;
    const std::span<const uint8_t> voiceData(data + 3, size - 3);
    const auto samples = voice::DecodeVoiceData(voiceData, count, encoding);
    if (samples.size() != (count > 0 ? std::size_t(count) : 0)) std::abort();
    if (encoding > 2)
        for (const int16_t s : samples)
            if (s != 0) std::abort();
    return 0;
}
