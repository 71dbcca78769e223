#include "loader/listening/sound_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "voice/adpcm.h"
#include "voice/voice_reader.h"

namespace loader {
namespace {

static_assert(std::endian::native == std::endian::little, "WAV samples are stored as the machine holds them");

void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void writeHeader(uint8_t* h, uint32_t sampleCount) {
    const uint32_t dataBytes = 2 * sampleCount;
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, dataBytes + 36);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    putLe32(h + 16, 16);
    putLe16(h + 20, 1);  // PCM
    putLe16(h + 22, 1);  // mono
    putLe32(h + 24, voice::kVoiceSampleRate);
    putLe32(h + 28, 2 * voice::kVoiceSampleRate);
    putLe16(h + 32, 2);
    putLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataBytes);
}

// Adpcm4 straight into the image, a stretch at a time through a small buffer.
void decodeAdpcm(std::span<const uint8_t> data, std::size_t count, uint8_t* out) {
    voice::AdpcmState state;
    int16_t buffer[4096];
    const std::size_t reach = std::min(count, data.size() * 2);
    for (std::size_t done = 0; done < reach;) {
        // Stretches start at even samples, on a byte of two codes.
        const std::size_t n = std::min(reach - done, std::size(buffer));
        voice::AdpcmDecodePacked(data.data() + done / 2, n, buffer, state);
        std::memcpy(out + 2 * done, buffer, 2 * n);
        done += n;
    }
}

}  // namespace

bool VoiceFits(int32_t sampleCount, uint64_t fileSize, int32_t dataLength) {
    if (sampleCount < 0) return false;
    const uint64_t onDisk = fileSize > voice::kVoiceHeaderSize ? fileSize - voice::kVoiceHeaderSize : 0;
    const uint64_t dataBytes = std::max<uint64_t>(onDisk, dataLength > 0 ? uint64_t(dataLength) : 0);
    if (uint64_t(sampleCount) > 2 * dataBytes) return false;
    return 2 * uint64_t(sampleCount) + 36 <= std::numeric_limits<uint32_t>::max();
}

SoundImage MakeSoundBuffer(const voice::VoiceFileHeader& header, std::span<const uint8_t> data) {
    const std::size_t n = header.sampleCount > 0 ? std::size_t(header.sampleCount) : 0;
    SoundImage image(kWavHeaderSize + 2 * n);
    writeHeader(image.data(), uint32_t(n));
    uint8_t* samples = image.data() + kWavHeaderSize;
    switch (header.encoding) {
    case uint8_t(voice::VoiceEncoding::Adpcm4):
        decodeAdpcm(data, n, samples);
        break;
    case uint8_t(voice::VoiceEncoding::Pcm8): {
        const std::size_t reach = std::min(n, data.size());
        // The byte becomes the high byte of the sample, the low byte is 0.
        for (std::size_t i = 0; i < reach; ++i) samples[2 * i + 1] = data[i];
        break;
    }
    case uint8_t(voice::VoiceEncoding::Pcm16): {
        const std::size_t bytes = std::min(2 * n, data.size() & ~std::size_t(1));
        if (bytes > 0) std::memcpy(samples, data.data(), bytes);
        break;
    }
    default:
        break;  // an encoding the device does not know plays as silence
    }
    return image;
}

ListeningVoice ReadListeningVoice(const std::string& path) {
    ListeningVoice result;
    // The voice reader opens without blocking: a fifo or a device under the
    // row's name must not hang the window. The header is taken as it is.
    voice::VoiceFileReader reader(path, voice::HeaderCheck::AsRead);
    if (reader.problem() != voice::VoiceProblem::None) return result;
    const voice::VoiceFileHeader& header = reader.header();
    result.header = header;
    result.wholeHeader = reader.headerBytes() == voice::kVoiceHeaderSize;
    // Only a voice's own header vouches for data the file has lost; the
    // lengths read from any other file are just bytes.
    const bool voiceHeader = result.wholeHeader && header.magicOk;
    if (!VoiceFits(header.sampleCount, reader.fileSize(), voiceHeader ? header.dataLength : 0)) {
        result.status = ListeningVoice::Status::Damaged;
        return result;
    }
    // Only the bytes the samples need, and never more than the file holds.
    const uint64_t n = uint64_t(header.sampleCount);
    uint64_t need = 0;
    switch (header.encoding) {
    case uint8_t(voice::VoiceEncoding::Adpcm4): need = (n + 1) / 2; break;
    case uint8_t(voice::VoiceEncoding::Pcm8): need = n; break;
    case uint8_t(voice::VoiceEncoding::Pcm16): need = 2 * n; break;
    default: break;
    }
    std::vector<uint8_t> data(std::size_t(std::min(need, reader.dataLeft())));
    data.resize(reader.readData(data));

    try {
        result.image = std::make_unique<SoundImage>(MakeSoundBuffer(header, data));
    } catch (const std::bad_alloc&) {
        // Silence for a length the machine cannot hold: no voice to play.
        result.status = ListeningVoice::Status::Damaged;
        return result;
    }
    result.status = ListeningVoice::Status::Ok;
    return result;
}

}  // namespace loader
