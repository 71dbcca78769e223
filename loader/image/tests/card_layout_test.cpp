/*
 * Checks the byte-level layout helpers: how a directory entry is encoded, the fixed screen layout
 * blocks, and the block arithmetic for where records start and how many blocks they take.
 */
#include <gtest/gtest.h>

#include <vector>

#include "loader/image/card_layout.h"

namespace loader::image {
namespace {

// An entry holds a 3-byte little-endian start block, then the sample count as 2^24 minus samples,
// then the encoding byte. For example, 19962 samples is stored as 0xFFB206 (bytes 06 B2 FF), 0 as
// 000000, and 1 as FFFFFF.
TEST(DirectoryEntry, BytesOfStartBlockSampleCountAndEncoding) {
    struct Case {
        uint32_t start;
        int32_t samples;
        uint8_t encoding;
        std::vector<uint8_t> first7;
    };
    const Case cases[] = {
        {64, 19962, 2, {0x40, 0x00, 0x00, 0x06, 0xB2, 0xFF, 0x02}},
        {268, 0, 0, {0x0C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0x123456, 1, 1, {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Case& c : cases) {
        uint8_t entry[16];
        // Filling the entry with 0xAA proves that the writer zeroes bytes 7 to 15 itself.
        std::fill(std::begin(entry), std::end(entry), 0xAA);
        WriteDirectoryEntry(entry, c.start, c.samples, c.encoding);
        EXPECT_EQ(std::vector<uint8_t>(entry, entry + 7), c.first7) << c.samples;
        for (int i = 7; i < 16; ++i) EXPECT_EQ(entry[i], 0) << i;
        // The 4-byte prefix at the start of a record's data must equal entry bytes 3 to 6.
        const auto prefix = RecordPrefix(c.samples, c.encoding);
        EXPECT_EQ(std::vector<uint8_t>(prefix.begin(), prefix.end()),
                  std::vector<uint8_t>(entry + 3, entry + 7));
    }
}

// The blocks are numbered 192 + i in the traces. After a 2-byte head, each block holds 4-byte
// items, except block 11, which leaves 3 bytes over.
TEST(ScreenLayoutBlocks, FourteenBlocksOfFourByteItemsEndingOnBitSeven) {
    const auto& blocks = ScreenLayoutBlocks();
    ASSERT_EQ(blocks.size(), 14u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const LayoutBlock& b = blocks[i];
        SCOPED_TRACE(192 + i);
        ASSERT_GE(b.size, 6u);
        EXPECT_EQ((b.size - 2) % 4, i == 11 ? 3u : 0u);
        EXPECT_TRUE(b.bytes[1] == 0x40 || b.bytes[1] == 0x60);
    }
    // The items of block 203 are cut short by the device's own format: its
    // last byte is the only end marker to check.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const LayoutBlock& b = blocks[i];
        // Only the last item has bit 7 set in its third byte. Earlier items must have it clear.
        const std::size_t lastItem = i == 11 ? b.size - 3 : b.size - 4;
        EXPECT_TRUE(b.bytes[lastItem + 2] & 0x80) << 192 + i;
        for (std::size_t item = 2; item < lastItem; item += 4)
            EXPECT_FALSE(b.bytes[item + 2] & 0x80) << 192 + i << " item at " << item;
    }
}

// Model A data starts at block 64 and model B at block 268, and 250 model B voices take 255
// entries. A record's 4-byte prefix plus 508 data bytes fills exactly one 512-byte block, 509
// bytes spill into a second block, and an empty record still takes one block.
TEST(CardLayout, FirstDataBlockAndEntryCount) {
    EXPECT_EQ(FirstDataBlock(DeviceModel::TarvelA, 1), 64u);
    EXPECT_EQ(FirstDataBlock(DeviceModel::TarvelB, 1), 268u);
    EXPECT_EQ(EntryCountFor(DeviceModel::TarvelB, 250), 255u);
    EXPECT_EQ(RecordBlocks(508), 1u);
    EXPECT_EQ(RecordBlocks(509), 2u);
    EXPECT_EQ(RecordBlocks(0), 1u);
}

}  // namespace
}  // namespace loader::image
