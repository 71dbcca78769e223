#include "loader/image/card_directory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "loader/image/pictures/screen_bitmap.h"

namespace loader::image {

namespace {

using Fault = DirectoryFault::Kind;
using Note = DirectoryNote::Kind;

// A picture may reach into the two blocks after its own (LOGO takes three).
constexpr uint64_t kPictureReach = 3 * BlockSize;

// Blocks a record needs at least: the prefix and the data its samples take.
// A record in an encoding the device does not know has no rule; its prefix
// is all it is sure to hold.
uint64_t leastBlocks(const CardRecord& r) { return RecordBlocks(r.sampleBytes.value_or(0)); }

CardRecord recordAt(const uint8_t* directory, uint32_t k) {
    const uint8_t* raw = directory + kEntrySize * k;
    CardRecord r;
    r.entry = k;
    r.startBlock = GetUint24(raw);
    r.sampleCount = (0x1000000u - GetUint24(raw + 3)) & 0xFFFFFFu;
    r.encoding = raw[6];
    r.sampleBytes = RecordDataLength(r.sampleCount, r.encoding);
    return r;
}

// Whether the picture at block has a size the device can draw from the
// bytes there.
bool pictureFits(const ImageReader& reader, uint32_t block) {
    const uint64_t offset = uint64_t{block} * BlockSize;
    const uint64_t size = reader.size();
    const uint64_t available = std::min(size > offset ? size - offset : 0, kPictureReach);
    uint8_t wh[2];
    if (available < 2 || !reader.read(offset, wh, 2)) return false;
    return wh[0] != 0 && wh[1] != 0 && ScreenBitmapSize(wh[0], wh[1]) <= available;
}

}  // namespace

CardDirectory DecodeCardDirectory(const ImageReader& reader, ImageMedium medium) {
    CardDirectory d;
    const uint64_t size = reader.size();
    d.sizeBytes = size;
    const auto fail = [&](Fault kind, uint32_t entry = 0, uint32_t other = 0, uint64_t found = 0,
                          uint64_t expected = 0) {
        d.fault = {kind, entry, other, found, expected};
        return d;
    };
    std::array<uint8_t, kDirectoryEntryArea> dir{};
    if (size < 4 || !reader.read(0, dir.data(), 4) || !HasImageMagic(std::span(dir).first(4))) return d;
    d.magicOk = true;
    if (size < kEntrySize || !reader.read(0, dir.data(), kEntrySize)) return fail(Fault::Cut, 0, 0, size, kEntrySize);
    d.voiceCount = GetUint16(dir.data() + 4);
    d.entryCount = GetUint16(dir.data() + 6);
    d.nameAreaStart = GetUint24(dir.data() + 8);
    const uint32_t v = d.voiceCount;
    if (d.entryCount == v) {
        d.model = DeviceModel::TarvelA;
    } else if (d.entryCount == v + kFunctionEntries) {
        d.model = DeviceModel::TarvelB;
    }
    const bool countFits = d.model && v <= MaxVoicesFor(*d.model);
    const bool screen = d.model == DeviceModel::TarvelB;
    const uint32_t slots = screen ? d.entryCount + 2 : v;
    if (countFits) {
        // Every entry the directory holds, as far as the bytes go: a cut
        // image still shows what it names.
        const uint64_t have = std::min<uint64_t>(uint64_t{kEntrySize} * (1 + slots), size) / kEntrySize * kEntrySize;
        if (!reader.read(0, dir.data(), std::size_t(have)))
            return fail(Fault::Cut, 0, 0, size / BlockSize, kDirectoryBlocks);
        const uint32_t readable = uint32_t(have / kEntrySize) - 1;
        for (uint32_t k = 1; k <= std::min(v, readable); ++k) d.voices.push_back(recordAt(dir.data(), k));
        if (screen) {
            for (uint32_t j = 1; j <= kFunctionEntries && v + j <= readable; ++j)
                d.functionCodes.push_back(dir[kEntrySize * (v + j)]);
            for (uint32_t k = d.entryCount + 1; k <= std::min(slots, readable); ++k)
                d.sounds.push_back(recordAt(dir.data(), k));
        }
    }
    // Every image holds its directory's 64 blocks: anything shorter (a voice
    // file carries the same mark) is told as such before its header is judged.
    const uint64_t sizeBlocks = size / BlockSize;
    if (sizeBlocks < kDirectoryBlocks) return fail(Fault::Cut, 0, 0, sizeBlocks, kDirectoryBlocks);
    if (!d.model) return fail(Fault::NoModel, 0, 0, d.entryCount);
    const DeviceModel model = *d.model;
    if (!countFits) return fail(Fault::TooManyVoices, 0, 0, v, MaxVoicesFor(model));

    // The directory and, for the screen model, every picture lie before the
    // first record; bytes that do not reach it are no whole image.
    const uint32_t firstData = FirstDataBlock(model, v);
    d.endBlock = firstData;
    if (sizeBlocks < firstData) return fail(Fault::Cut, 0, 0, sizeBlocks, firstData);
    // An image file is written block by block; a voice file carries the
    // same mark and is no whole number of blocks.
    if (medium == ImageMedium::File && size % BlockSize != 0) return fail(Fault::PartialBlock, 0, 0, size);
    // The screen model finds its menu items from the name area's start; the
    // model without a screen carries the field unread.
    if (d.nameAreaStart != kNameAreaStart) {
        if (screen) return fail(Fault::NameAreaStart, 0, 0, d.nameAreaStart, kNameAreaStart);
        d.notes.push_back({Note::NameAreaStart, 0, d.nameAreaStart});
    }
    for (uint32_t j = 1; j <= d.functionCodes.size(); ++j)
        if (d.functionCodes[j - 1] != 16 + 2 * j)
            return fail(Fault::BadFunctionEntry, v + j, 0, d.functionCodes[j - 1], 16 + 2 * j);

    std::vector<CardRecord*> records;
    for (CardRecord& r : d.voices) records.push_back(&r);
    for (CardRecord& r : d.sounds) records.push_back(&r);
    for (const CardRecord* r : records) {
        if (!r->sampleBytes) d.notes.push_back({Note::UnknownEncoding, r->entry, 0, r->encoding});
        if (r->startBlock < firstData) return fail(Fault::BeforeVoiceArea, r->entry, 0, r->startBlock, firstData);
        if (uint64_t{r->startBlock} + leastBlocks(*r) > sizeBlocks)
            return fail(Fault::PastEnd, r->entry, 0, uint64_t{r->startBlock} + leastBlocks(*r), sizeBlocks);
    }

    // Records follow one another from the first data block on, in whatever
    // order the directory names them: walked by start block, each must hold
    // its samples before the next one begins. A record may reach further
    // than its samples (a voice file carried more data than they need).
    std::vector<CardRecord*> byBlock = records;
    std::stable_sort(byBlock.begin(), byBlock.end(),
                     [](const CardRecord* a, const CardRecord* b) { return a->startBlock < b->startBlock; });
    uint64_t expected = firstData;
    for (std::size_t i = 0; i < byBlock.size(); ++i) {
        CardRecord& r = *byBlock[i];
        if (i == 0) {
            if (r.startBlock != firstData) return fail(Fault::GapBeforeFirst, r.entry, 0, r.startBlock, firstData);
        } else {
            CardRecord& before = *byBlock[i - 1];
            if (r.startBlock == before.startBlock)
                return fail(Fault::SameStart, std::min(r.entry, before.entry), std::max(r.entry, before.entry),
                            r.startBlock);
            if (r.startBlock < expected) return fail(Fault::Overlap, r.entry, before.entry, r.startBlock, expected);
            if (r.startBlock > expected && before.sampleBytes)
                d.notes.push_back({Note::LongerRecord, r.entry, r.startBlock - expected});
            before.spanBlocks = r.startBlock - before.startBlock;
        }
        expected = uint64_t{r.startBlock} + leastBlocks(r);
    }
    if (!byBlock.empty()) {
        CardRecord& last = *byBlock.back();
        const uint64_t room = sizeBlocks - last.startBlock;
        if (medium == ImageMedium::File) {
            last.spanBlocks = room;
            if (last.sampleBytes && sizeBlocks > expected)
                d.notes.push_back({Note::LongerLastRecord, last.entry, sizeBlocks - expected});
        } else if (last.sampleBytes) {
            last.spanBlocks = leastBlocks(last);
        } else {
            // The device's own encodings take at most two bytes a sample.
            last.spanBlocks = std::min(RecordBlocks(uint64_t{last.sampleCount} * 2), room);
        }
        d.endBlock = last.startBlock + last.spanBlocks;
    } else if (medium == ImageMedium::File && sizeBlocks > firstData) {
        d.notes.push_back({Note::PastImage, 0, sizeBlocks - firstData});
    }

    // Each record repeats its entry's sample count and encoding; a record
    // that does not is not where the directory says.
    for (const CardRecord* r : records) {
        std::array<uint8_t, 4> prefix{};
        if (!reader.read(uint64_t{r->startBlock} * BlockSize, prefix.data(), prefix.size()))
            return fail(Fault::PastEnd, r->entry, 0, uint64_t{r->startBlock} + 1, sizeBlocks);
        if (std::memcmp(prefix.data(), dir.data() + kEntrySize * r->entry + 3, prefix.size()) != 0)
            return fail(Fault::PrefixMismatch, r->entry);
    }
    // A voice's menu item, plain and framed, is what the device shows of it.
    if (screen) {
        for (uint32_t k = 1; k <= v; ++k) {
            const uint32_t block = kNameAreaStart + 2 * (k - 1);
            if (!pictureFits(reader, block) || !pictureFits(reader, block + 1)) return fail(Fault::NamePicture, k);
        }
    }
    return d;
}

std::string DirectoryFaultText(const DirectoryFault& f, ImageMedium medium) {
    const std::string entry = std::to_string(f.entry);
    switch (f.kind) {
    case Fault::None: return {};
    case Fault::Cut: return "образ обрезан";
    case Fault::PartialBlock: return "размер файла не кратен 512 байтам";
    case Fault::NoModel:
    case Fault::BadFunctionEntry: return "каталог не подходит ни к одной модели";
    case Fault::TooManyVoices: return "голосов больше, чем допускает модель";
    case Fault::NameAreaStart:
        return "начало области имён в заголовке " + std::to_string(f.found) + " вместо " + std::to_string(f.expected);
    case Fault::BeforeVoiceArea: return "запись " + entry + " лежит вне области голосов";
    case Fault::PastEnd:
        return "запись " + entry + (medium == ImageMedium::Card ? " выходит за конец карты" : " выходит за конец образа");
    case Fault::SameStart: return "записи " + entry + " и " + std::to_string(f.other) + " перекрываются";
    case Fault::Overlap: return "данные записи " + std::to_string(f.other) + " длиннее её места";
    case Fault::GapBeforeFirst:
        return "запись " + entry + " начинается с блока " + std::to_string(f.found) + " вместо " +
               std::to_string(f.expected);
    case Fault::PrefixMismatch: return "запись " + entry + " не совпадает с каталогом";
    case Fault::NamePicture: return "картинка голоса " + entry + " повреждена";
    }
    return {};
}

std::string ImageProblemText(const CardDirectory& directory, ImageMedium medium, const std::string& name) {
    if (!directory.magicOk)
        return medium == ImageMedium::Card ? std::string("На карте нет образа") : "Файл " + name + " - не образ карты";
    if (directory.whole()) return {};
    return "Образ повреждён: " + DirectoryFaultText(directory.fault, medium);
}

}  // namespace loader::image
