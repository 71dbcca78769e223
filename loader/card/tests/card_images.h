#pragma once
// Card images for the card tests, laid out as the builder lays them out:
// header, directory, and the voice records one after another from the first
// data block. Of the screen model's pictures only the voices' menu items
// are drawn, one dark pixel each (what reads an image back checks their
// size); the rest are left 0xFF.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "loader/image/card_layout.h"

namespace loader::card::testing {

// Voices of these 8-bit sample counts (the screen model adds its alarm and
// timer sounds of 100 samples each); the samples are random from seed. With
// atLeast, the last record goes on with random bytes, a whole number of
// blocks, until the image is that long.
inline std::string CardImageBytes(image::DeviceModel model, const std::vector<int32_t>& voices,
                                  std::size_t atLeast = 0, unsigned seed = 42) {
    using image::BlockSize;
    const bool screen = model == image::DeviceModel::TarvelB;
    const uint32_t v = uint32_t(voices.size());
    const uint32_t entries = image::EntryCountFor(model, v);
    std::vector<int32_t> records = voices;
    if (screen) records.insert(records.end(), {100, 100});
    std::string bytes(std::size_t(image::FirstDataBlock(model, v)) * BlockSize, '\xFF');
    std::fill(bytes.begin(), bytes.begin() + image::kDirectoryEntryArea, '\0');
    auto* dir = reinterpret_cast<uint8_t*>(bytes.data());
    image::WriteCardImageHeader(dir, v, entries);
    for (uint32_t j = 1; screen && j <= image::kFunctionEntries; ++j) dir[16 * (v + j)] = uint8_t(16 + 2 * j);
    for (uint32_t picture = 0; screen && picture < 2 * v; ++picture)
        bytes.replace(std::size_t(image::kNameAreaStart + picture) * BlockSize, 3, std::string("\x01\x01\x00", 3));
    std::mt19937 random(seed);
    uint32_t next = image::FirstDataBlock(model, v);
    std::string data;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const uint32_t slot = k < v ? uint32_t(k + 1) : entries + 1 + uint32_t(k - v);
        image::WriteDirectoryEntry(dir + 16 * slot, next, records[k], 1);
        const auto prefix = image::RecordPrefix(records[k], 1);
        std::string record(image::RecordBlocks(uint64_t(records[k])) * BlockSize, '\0');
        std::copy(prefix.begin(), prefix.end(), record.begin());
        for (int32_t i = 0; i < records[k]; ++i) record[4 + std::size_t(i)] = char(random());
        data += record;
        next += uint32_t(image::RecordBlocks(uint64_t(records[k])));
    }
    bytes += data;
    while (bytes.size() < atLeast) bytes += char(random());
    bytes.resize((bytes.size() + BlockSize - 1) / BlockSize * BlockSize, '\0');
    return bytes;
}

// A model A image of one voice of random samples, at least `bytes` long.
inline std::string CardImageOfSize(std::size_t bytes, unsigned seed = 42) {
    return CardImageBytes(image::DeviceModel::TarvelA, {508}, bytes, seed);
}

}  // namespace loader::card::testing
