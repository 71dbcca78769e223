#include "loader/image/card_contents.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace loader::image {

namespace {

std::string number(uint32_t n) { return std::to_string(n); }

CardContentsRead damaged(std::string reason) {
    CardContentsRead read;
    read.status = CardContentsRead::Status::Damaged;
    read.reason = std::move(reason);
    return read;
}

// Blocks a record needs at least: the prefix and the data its samples take.
// A record in an encoding the device does not know has no rule; its prefix
// is all it is sure to hold.
uint64_t leastBlocks(const CardRecord& r) { return RecordBlocks(r.sampleBytes.value_or(0)); }

}  // namespace

CardContentsRead ReadCardContents(const ImageReader& reader, ImageMedium medium) {
    const uint64_t size = reader.size();
    const char* const pastEnd = medium == ImageMedium::Card ? " выходит за конец карты"
                                                            : " выходит за конец образа";
    std::array<uint8_t, kDirectoryEntryArea> dir{};
    if (size < 4 || !reader.read(0, dir.data(), 4) || !HasImageMagic(std::span(dir).first(4))) {
        CardContentsRead read;
        read.status = CardContentsRead::Status::NoImage;
        return read;
    }
    if (size < 16 || !reader.read(0, dir.data(), 16)) return damaged("образ обрезан");

    CardContentsRead read;
    CardContents& c = read.contents;
    c.voiceCount = GetUint16(dir.data() + 4);
    c.entryCount = GetUint16(dir.data() + 6);
    const uint32_t v = c.voiceCount;
    if (c.entryCount == v) {
        c.model = DeviceModel::TarvelA;
    } else if (c.entryCount == v + kFunctionEntries) {
        c.model = DeviceModel::TarvelB;
    } else {
        return damaged("каталог не подходит ни к одной модели");
    }
    if (v > MaxVoicesFor(c.model)) return damaged("голосов больше, чем допускает модель");
    const bool screen = c.model == DeviceModel::TarvelB;
    const uint32_t firstData = FirstDataBlock(c.model, v);
    const uint64_t sizeBlocks = size / BlockSize;
    // The directory and, for the screen model, every picture lie before the
    // first record; an image that does not reach it is no whole image.
    if (sizeBlocks < firstData) return damaged("образ обрезан");
    const uint32_t slots = screen ? c.entryCount + 2 : v;
    if (!reader.read(0, dir.data(), std::size_t{kEntrySize} * (1 + slots))) return damaged("образ обрезан");
    if (screen) {
        for (uint32_t j = 1; j <= kFunctionEntries; ++j)
            if (dir[kEntrySize * (v + j)] != 16 + 2 * j) return damaged("каталог не подходит ни к одной модели");
    }

    auto recordAt = [&](uint32_t k) {
        const uint8_t* raw = dir.data() + kEntrySize * k;
        CardRecord r;
        r.entry = k;
        r.startBlock = GetUint24(raw);
        r.sampleCount = (0x1000000u - GetUint24(raw + 3)) & 0xFFFFFFu;
        r.encoding = raw[6];
        r.sampleBytes = RecordDataLength(r.sampleCount, r.encoding);
        return r;
    };
    std::vector<CardRecord> records;
    for (uint32_t k = 1; k <= v; ++k) records.push_back(recordAt(k));
    if (screen) {
        records.push_back(recordAt(c.entryCount + 1));
        records.push_back(recordAt(c.entryCount + 2));
    }
    for (const CardRecord& r : records) {
        const std::string which = "запись " + number(r.entry);
        if (r.startBlock < firstData) return damaged(which + " лежит вне области голосов");
        if (uint64_t{r.startBlock} + leastBlocks(r) > sizeBlocks) return damaged(which + pastEnd);
    }

    // Records lie one after another in any order the directory names them;
    // each must hold its samples before the next one begins.
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return records[a].startBlock < records[b].startBlock;
    });
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        CardRecord& a = records[order[i]];
        const CardRecord& b = records[order[i + 1]];
        if (a.startBlock == b.startBlock) {
            return damaged("записи " + number(std::min(a.entry, b.entry)) + " и " +
                           number(std::max(a.entry, b.entry)) + " перекрываются");
        }
        if (uint64_t{a.startBlock} + leastBlocks(a) > b.startBlock)
            return damaged("данные записи " + number(a.entry) + " длиннее её места");
        a.spanBlocks = b.startBlock - a.startBlock;
    }
    c.endBlock = firstData;
    if (!order.empty()) {
        CardRecord& last = records[order.back()];
        const uint64_t room = sizeBlocks - last.startBlock;
        if (medium == ImageMedium::File) {
            last.spanBlocks = room;
        } else if (last.sampleBytes) {
            last.spanBlocks = leastBlocks(last);
        } else {
            // The device's own encodings take at most two bytes a sample.
            last.spanBlocks = std::min(RecordBlocks(uint64_t{last.sampleCount} * 2), room);
        }
        c.endBlock = last.startBlock + last.spanBlocks;
    }

    // Each record repeats its entry's sample count and encoding; a record
    // that does not is not where the directory says.
    for (const CardRecord& r : records) {
        std::array<uint8_t, 4> prefix{};
        if (!reader.read(uint64_t{r.startBlock} * BlockSize, prefix.data(), prefix.size()))
            return damaged("запись " + number(r.entry) + pastEnd);
        if (std::memcmp(prefix.data(), dir.data() + kEntrySize * r.entry + 3, prefix.size()) != 0)
            return damaged("запись " + number(r.entry) + " не совпадает с каталогом");
    }
    c.voices.assign(records.begin(), records.begin() + v);
    c.sounds.assign(records.begin() + v, records.end());
    return read;
}

}  // namespace loader::image
