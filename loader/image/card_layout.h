#pragma once
// Where things lie in a card image: block numbers, header and directory
// entry bytes, and the constant layout blocks of the screen model.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "voice/voice_file.h"

namespace loader::image {

enum class DeviceModel { TarvelA, TarvelB };

constexpr uint32_t BlockSize = 512;
constexpr uint32_t kDirectoryBlocks = 64;
constexpr uint32_t kDirectoryBytes = kDirectoryBlocks * BlockSize;
constexpr uint32_t kDirectoryEntryArea = 16384;  // header and entries; zero-filled
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kNameAreaStart = 256;
constexpr uint32_t kLargeGlyphBlock = 64;
constexpr uint32_t kSmallGlyphBlock = 96;
constexpr uint32_t kLogoBlock = 128;
constexpr uint32_t kBadPowerBlock = 131;
constexpr uint32_t kPauseScreenBlock = 134;
constexpr uint32_t kTimerEndWorkBlock = 135;
constexpr uint32_t kScreenLayoutBlock = 192;
constexpr uint32_t kFunctionEntries = 5;
// Start blocks and sample counts are stored in three bytes.
constexpr uint32_t kMaxStartBlock = 0xFFFFFF;
// The directory entry keeps a voice's sample count in 24 bits.
constexpr uint32_t kMaxSampleCount = voice::kMaxCardSampleCount;

// Directory entries of a screen model image beyond the voices: the five
// functions; the two built-in sounds follow them but are not counted.
inline uint32_t EntryCountFor(DeviceModel model, uint32_t voices) {
    return model == DeviceModel::TarvelB ? voices + kFunctionEntries : voices;
}
// The first block of the voice records.
inline uint32_t FirstDataBlock(DeviceModel model, uint32_t voices) {
    return model == DeviceModel::TarvelB ? kNameAreaStart + 2 * EntryCountFor(model, voices)
                                         : kDirectoryBlocks;
}
// Blocks of a voice record: the 4-byte prefix and D data bytes, padded.
inline uint64_t RecordBlocks(uint64_t dataLength) {
    return (dataLength + 4 + BlockSize - 1) / BlockSize;
}
// Data bytes a record of n samples in this encoding holds; nullopt for an
// encoding the device does not know.
std::optional<uint64_t> RecordDataLength(uint32_t sampleCount, uint8_t encoding);
inline uint32_t MaxVoicesFor(DeviceModel model) {
    return model == DeviceModel::TarvelB ? 250 : 99;
}
std::string ModelName(DeviceModel model);

void PutUint16(uint8_t* at, uint32_t value);
void PutUint24(uint8_t* at, uint32_t value);
uint32_t GetUint16(const uint8_t* at);
uint32_t GetUint24(const uint8_t* at);

// Whether bytes from the start of an image file or a card begin with the
// image's mark, "TRVL": the one test that tells a card image from any other
// bytes, for a file the user picks, the card about to be overwritten and
// the copy under way alike.
bool HasImageMagic(std::span<const uint8_t> start);

// Header bytes 0..15 of block 0.
void WriteCardImageHeader(uint8_t* at, uint32_t voiceCount, uint32_t entryCount);
// A 16-byte directory entry; the record's prefix is bytes 3..6 of it.
void WriteDirectoryEntry(uint8_t* entry, uint32_t startBlock, int32_t sampleCount,
                         uint8_t encoding);
// The 4-byte prefix of a voice record: -sampleCount in 24 bits, encoding.
std::array<uint8_t, 4> RecordPrefix(int32_t sampleCount, uint8_t encoding);

struct LayoutBlock {
    const uint8_t* bytes;
    std::size_t size;
};
// The fourteen constant blocks written from block 192 on.
const std::array<LayoutBlock, 14>& ScreenLayoutBlocks();

}  // namespace loader::image
