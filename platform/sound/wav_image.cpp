/*
 * Walks the chunk list of a RIFF WAVE image held in memory and returns its PCM format together
 * with a view of the sample bytes inside the image. The "fmt " chunk must come before "data", and
 * the walk ends at the first "data" chunk. A chunk that runs past the image, or a missing "data"
 * chunk, gives no result.
 */
#include "platform/sound/wav_image.h"

#include <cstring>

namespace platform {
namespace {

// Little-endian reads; the caller keeps the bytes inside the image.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

std::optional<PcmWav> ParsePcmWav(std::span<const uint8_t> image) {
    // The first 12 bytes are "RIFF", the RIFF size (not used), and "WAVE".
    if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0 ||
        std::memcmp(image.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    PcmWav wav;
    bool haveFormat = false;
    std::size_t at = 12;
    // Each chunk header is an id and a size, 8 bytes in all. at never passes the image end, so
    // this subtraction cannot wrap.
    while (image.size() - at >= 8) {
        const uint8_t* chunk = image.data() + at;
        const uint32_t size = le32(chunk + 4);
        const std::size_t body = at + 8;
        const std::size_t room = image.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Both the declared size and the bytes left must cover the 16 bytes read below.
            if (size < 16 || room < 16) return std::nullopt;
            if (le16(chunk + 8) != 1) return std::nullopt;  // PCM only
            wav.channels = le16(chunk + 10);
            wav.sampleRate = static_cast<int>(le32(chunk + 12));
            wav.bitsPerSample = le16(chunk + 22);
            if (wav.channels < 1 || wav.sampleRate < 1 || wav.sampleRate > 384000 ||
                (wav.bitsPerSample != 8 && wav.bitsPerSample != 16 && wav.bitsPerSample != 32))
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            // bitsPerSample is 8, 16 or 32 here, so a frame is at least one byte. For 2 channels
            // of 16 bits a frame is 4 bytes: a size of 10 with 12 bytes left gives 10, which is
            // cut to 8.
            const std::size_t frame = std::size_t(wav.channels) * (wav.bitsPerSample / 8);
            std::size_t length = size < room ? size : room;
            length -= length % frame;
            wav.samples = image.subspan(body, length);
            return wav;
        }
        // Chunks are padded to an even length.
        const std::size_t next = std::size_t(size) + (size & 1);
        // A chunk that overruns the image ends the walk, and no result is returned.
        if (next > room) break;
        at = body + next;
    }
    return std::nullopt;
}

}  // namespace platform
