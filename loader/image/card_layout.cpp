/*
 * Byte-level layout helpers for card images, shared by the code that writes images and the code
 * that reads them. Multi-byte fields are little-endian and written through `PutUint16` and
 * `PutUint24`. The header writer and the entry writer build on those helpers, and the entry writer
 * embeds the same 4-byte prefix that `RecordPrefix` gives a voice record. `RecordDataLength`
 * together with `RecordBlocks` in the header gives how many blocks a record occupies. The screen
 * layout tables are opaque constants that are only handed out for placement from block 192.
 */
#include "loader/image/card_layout.h"

#include <cstring>

namespace loader::image {

// Any value other than `TarvelB` names the A model.
std::string ModelName(DeviceModel model) {
    return model == DeviceModel::TarvelB ? "Тарвел-Б" : "Тарвел-А";
}

// Encoding 0 packs two samples per byte, rounded up, so 5 samples take 3 bytes. Encoding 1 takes
// one byte per sample and encoding 2 takes two. An unknown code yields nullopt, which the callers
// treat as an unknown encoding.
std::optional<uint64_t> RecordDataLength(uint32_t sampleCount, uint8_t encoding) {
    switch (encoding) {
    case 0: return (uint64_t{sampleCount} + 1) / 2;
    case 1: return uint64_t{sampleCount};
    case 2: return uint64_t{sampleCount} * 2;
    default: return std::nullopt;
    }
}

// Low byte first; only the low 16 bits of `value` are stored.
void PutUint16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Little-endian in 3 bytes: 0x012345 is stored as 45 23 01, and bits above 23 are dropped.
void PutUint24(uint8_t* at, uint32_t value) {
    PutUint16(at, value);
    at[2] = static_cast<uint8_t>(value >> 16);
}

uint32_t GetUint16(const uint8_t* at) { return at[0] | (uint32_t{at[1]} << 8); }

uint32_t GetUint24(const uint8_t* at) { return GetUint16(at) | (uint32_t{at[2]} << 16); }

namespace {
// Four characters with no terminating NUL, so `sizeof` gives exactly 4.
constexpr uint8_t kImageMagic[4] = {'T', 'R', 'V', 'L'};
}  // namespace

// Needs at least 4 bytes; a shorter span is never a match.
bool HasImageMagic(std::span<const uint8_t> start) {
    return start.size() >= sizeof kImageMagic && std::memcmp(start.data(), kImageMagic, sizeof kImageMagic) == 0;
}

// Writes bytes 0 to 15: the mark at 0 to 3, the voice count at 4, the entry count at 6 (each
// 16-bit), the name area start at 8 (24-bit), and 0xFF in 11 to 15.
void WriteCardImageHeader(uint8_t* at, uint32_t voiceCount, uint32_t entryCount) {
    std::memcpy(at, kImageMagic, sizeof kImageMagic);
    PutUint16(at + 4, voiceCount);
    PutUint16(at + 6, entryCount);
    PutUint24(at + 8, kNameAreaStart);
    std::memset(at + 11, 0xFF, 5);
}

std::array<uint8_t, 4> RecordPrefix(int32_t sampleCount, uint8_t encoding) {
    std::array<uint8_t, 4> prefix{};
    // Unsigned negation gives the two's-complement value, of which the low 24 bits are stored. For
    // 1000 samples that is 0xFFFC18, stored as 18 FC FF; 0 samples stores 00 00 00.
    PutUint24(prefix.data(), 0u - static_cast<uint32_t>(sampleCount));
    prefix[3] = encoding;
    return prefix;
}

void WriteDirectoryEntry(uint8_t* entry, uint32_t startBlock, int32_t sampleCount,
                         uint8_t encoding) {
    // Zeroing first leaves bytes 7 to 15 of the entry as 0.
    std::memset(entry, 0, kEntrySize);
    PutUint24(entry, startBlock);
    const auto prefix = RecordPrefix(sampleCount, encoding);
    // The entry's bytes 3 to 6 repeat the record's prefix, which lets the decoder compare a
    // record's first bytes with its entry.
    std::memcpy(entry + 3, prefix.data(), prefix.size());
}

namespace {

// The device reads these as its screen layouts; the loader only places them.
constexpr uint8_t kLayout192[] = {0x08, 0x40, 0x08, 0x64, 0x13, 0x02, 0x08, 0x48, 0x0F, 0x02, 0x08,
                                  0x1C, 0x17, 0x01, 0x08, 0x00, 0x0F, 0x01, 0x08, 0x38, 0xAF, 0x0A};
constexpr uint8_t kLayout193[] = {0x06, 0x40, 0x08, 0x38, 0xAF, 0x0A};
constexpr uint8_t kLayout194[] = {0x08, 0x40, 0x08, 0x64, 0x13, 0x01, 0x08, 0x48, 0x0F, 0x01, 0x08,
                                  0x1C, 0x17, 0x00, 0x08, 0x00, 0x0F, 0x00, 0x18, 0x38, 0xAF, 0x0C};
constexpr uint8_t kLayout195[] = {0x08, 0x40, 0x08, 0x64, 0x13, 0x01, 0x08, 0x48, 0x0F, 0x01, 0x08,
                                  0x1C, 0x17, 0x00, 0x08, 0x00, 0x0F, 0x00, 0x18, 0x38, 0xAF, 0x0F};
constexpr uint8_t kLayout196[] = {0x08, 0x40, 0x08, 0x64, 0x1F, 0x01, 0x08, 0x48, 0x0F, 0x01, 0x08,
                                  0x1C, 0x1F, 0x00, 0x08, 0x00, 0x0F, 0x00, 0x10, 0x39, 0xAF, 0x0D};
constexpr uint8_t kLayout197[] = {0x08, 0x40, 0x08, 0x17, 0x2F, 0x0B, 0x08, 0x57, 0x2F, 0x0B,
                                  0x08, 0x64, 0x0F, 0x01, 0x08, 0x40, 0x0F, 0x02, 0x08, 0x24,
                                  0x0F, 0x03, 0x08, 0x00, 0x0F, 0x04, 0x28, 0x58, 0xAF, 0x0E};
constexpr uint8_t kLayout198[] = {0x08, 0x40, 0x08, 0x38, 0x2F, 0x0B, 0x08, 0x64, 0x0F,
                                  0x00, 0x08, 0x48, 0x0F, 0x01, 0x08, 0x1C, 0x0F, 0x02,
                                  0x08, 0x00, 0x0F, 0x03, 0x28, 0x38, 0xAF, 0x0E};
constexpr uint8_t kLayout199[] = {0x00, 0x60, 0x10, 0x4C, 0x2F, 0x0D, 0x10, 0x2E, 0xAF, 0x0C};
constexpr uint8_t kLayout200[] = {0x00, 0x60, 0x10, 0x4C, 0x2F, 0x0D, 0x08, 0x2E, 0x0F,
                                  0x02, 0x18, 0x2E, 0x0F, 0x03, 0x28, 0x2E, 0x8F, 0x04};
constexpr uint8_t kLayout201[] = {0x00, 0x60, 0x10, 0x4C, 0x2F, 0x0D, 0x10,
                                  0x2E, 0x0F, 0x03, 0x20, 0x2E, 0x8F, 0x04};
constexpr uint8_t kLayout202[] = {0x00, 0x60, 0x10, 0x4C, 0x2F, 0x0D, 0x18, 0x2E, 0x8F, 0x04};
constexpr uint8_t kLayout203[] = {0x00, 0x60, 0x00, 0x00, 0x4F, 0x80, 0x20,
                                  0x02, 0x1F, 0x00, 0x30, 0x02, 0x8F};
constexpr uint8_t kLayout204[] = {0x08, 0x60, 0x08, 0x0F, 0xCF, 0x83};
constexpr uint8_t kLayout205[] = {0x08, 0x60, 0x10, 0x2B, 0xCF, 0x87};

}  // namespace

// The table is a function-local static, built once on the first call (thread-safe in C++11 and
// later). Element i holds the bytes for block 192 + i.
const std::array<LayoutBlock, 14>& ScreenLayoutBlocks() {
    static const std::array<LayoutBlock, 14> blocks = {{
        {kLayout192, sizeof kLayout192}, {kLayout193, sizeof kLayout193},
        {kLayout194, sizeof kLayout194}, {kLayout195, sizeof kLayout195},
        {kLayout196, sizeof kLayout196}, {kLayout197, sizeof kLayout197},
        {kLayout198, sizeof kLayout198}, {kLayout199, sizeof kLayout199},
        {kLayout200, sizeof kLayout200}, {kLayout201, sizeof kLayout201},
        {kLayout202, sizeof kLayout202}, {kLayout203, sizeof kLayout203},
        {kLayout204, sizeof kLayout204}, {kLayout205, sizeof kLayout205},
    }};
    return blocks;
}

}  // namespace loader::image
