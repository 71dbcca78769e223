// Arbitrary bytes as a WAV file, converted in memory in every encoding, the
// gate on and off. Whatever the bytes, the conversion must end without a
// crash, a hang or a leak, and a complete voice must hold exactly what its
// header announces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "converter/core/wav_converter.h"
#include "voice/voice_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const struct {
        voice::VoiceEncoding encoding;
        int32_t threshold;
        int32_t delay;
    } runs[] = {
        {voice::VoiceEncoding::Adpcm4, 127, 20},
        {voice::VoiceEncoding::Pcm8, 0, 0},
        {voice::VoiceEncoding::Pcm16, 32769, -1},
    };
    for (const auto& r : runs) {
        const auto result =
            converter::ConvertWavBytes(std::span<const uint8_t>(data, size), r.encoding, r.threshold, r.delay);
        if (result.voice.empty()) {
            if (!result.message) std::abort();
            continue;
        }
        const auto header = voice::VoiceFileHeader::fromBytes(result.voice);
        if (header.sampleCount < 0 || header.dataLength != voice::DataLengthFor(header.sampleCount, r.encoding))
            std::abort();
        const std::size_t data = result.voice.size() - voice::kVoiceHeaderSize;
        // Complete: every byte announced; cut short: never more.
        if (result.message ? data > std::size_t(header.dataLength) : data != std::size_t(header.dataLength))
            std::abort();
    }
    return 0;
}
