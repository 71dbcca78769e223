#include "loader/card/card_probe.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <set>

namespace loader::card {

namespace {

constexpr char kMark[8] = {'T', 'R', 'V', 'P', 'R', 'O', 'B', 'E'};
constexpr uint64_t kMiB = 1ull << 20;

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t checksum(const uint8_t* data, std::size_t size) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

void put64(uint8_t* at, uint64_t v) {
    for (int i = 0; i < 8; ++i) at[i] = uint8_t(v >> (8 * i));
}

uint64_t get64(const uint8_t* at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(at[i]) << (8 * i);
    return v;
}

// A block that names its own place and this run: the mark, the run's tag,
// the offset, bytes that follow from both (never zeros or 0xFF), and a
// checksum over all of it.
std::vector<uint8_t> tagged(uint64_t tag, uint64_t offset, std::size_t block) {
    std::vector<uint8_t> data(block);
    std::memcpy(data.data(), kMark, sizeof kMark);
    put64(data.data() + 8, tag);
    put64(data.data() + 16, offset);
    uint64_t state = tag ^ offset;
    for (std::size_t i = 24; i + 8 <= block - 8; i += 8) put64(data.data() + i, state = mix(state));
    put64(data.data() + block - 8, checksum(data.data(), block - 8));
    return data;
}

bool holds(const std::vector<uint8_t>& got, uint64_t tag, uint64_t offset) {
    const std::size_t block = got.size();
    if (std::memcmp(got.data(), kMark, sizeof kMark) != 0) return false;  // zeros, 0xFF, old data
    if (get64(got.data() + block - 8) != checksum(got.data(), block - 8)) return false;
    // Another block of this run (the addresses wrapped around), or a block
    // left by an earlier run that never reached the card this time.
    return get64(got.data() + 8) == tag && get64(got.data() + 16) == offset;
}

}  // namespace

std::vector<uint64_t> ProbePositions(uint64_t bytes, std::size_t block) {
    std::set<uint64_t> at;
    if (bytes < block) return {};
    const uint64_t last = (bytes / block - 1) * block;
    const auto add = [&](uint64_t offset) { at.insert(std::min(offset / block * block, last)); };
    add(0);
    add(last);
    // An even spread, so that no large stretch goes unprobed.
    for (int i = 1; i < 8; ++i) add(bytes / 8 * uint64_t(i));
    // The powers of two: a card that wraps around past a power of two
    // writes them onto the first block.
    for (uint64_t p = kMiB; p < bytes; p *= 2) add(p);
    // Closer and closer to the end.
    for (int k = 4; at.size() < 32 && k < 40 && (bytes >> k) >= block; ++k) add(bytes - (bytes >> k));
    return {at.begin(), at.end()};
}

ProbeResult ProbeCardCapacity(platform::DeviceFile& disk, uint64_t bytes, const std::function<bool()>& cancelled) {
    ProbeResult result;
    result.reportedBytes = bytes;
    result.holdsBytes = bytes;
    const std::size_t block = disk.logicalBlockSize();
    const std::vector<uint64_t> positions = ProbePositions(bytes, block);
    if (positions.empty()) {
        result.error = "карта слишком мала";
        return result;
    }
    std::random_device random;
    const uint64_t tag = mix((uint64_t(random()) << 32) ^ random() ^
                             uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::size_t n = positions.size();
    // What each place holds now, read before anything is written: on a card
    // that wraps around, two places that are one keep the same bytes, and
    // putting both back leaves it as it was.
    std::vector<std::vector<uint8_t>> saved(n, std::vector<uint8_t>(block));
    std::vector<bool> readable(n, false), failed(n, false);
    int errorCode = 0;
    for (std::size_t i = 0; i < n; ++i) {
        readable[i] = disk.readUncached(positions[i], saved[i].data(), block, &errorCode);
        if (!readable[i]) failed[i] = true;  // a place that cannot be read holds nothing
    }
    if (!readable[0]) {
        result.error = "начало карты не читается";
        return result;
    }
    // From the end to the start: where two places are one, the lower one's
    // block is the one that stays, and the higher place shows the fault.
    std::vector<std::size_t> written;
    bool stopped = false;
    for (std::size_t k = n; k-- > 0;) {
        if (cancelled && cancelled()) {
            stopped = true;
            break;
        }
        if (!readable[k]) continue;
        const std::vector<uint8_t> data = tagged(tag, positions[k], block);
        // A place past the real size may refuse the write: it holds nothing.
        // Each block reaches the card before the next one is written: where
        // two places are one, the order on the card is the order here.
        if (!disk.writeAt(positions[k], data.data(), block, &errorCode))
            failed[k] = true;
        else
            written.push_back(k);
    }
    if (!stopped) {
        disk.sync(&errorCode);
        disk.dropCache();
        std::vector<uint8_t> got(block);
        for (std::size_t i = 0; i < n; ++i) {
            if (failed[i]) continue;
            if (!disk.readUncached(positions[i], got.data(), block, &errorCode) || !holds(got, tag, positions[i]))
                failed[i] = true;
        }
    }
    // Everything put back, in the order it was written.
    bool restored = true;
    for (auto it = written.rbegin(); it != written.rend(); ++it)
        restored = (disk.writeAt(positions[*it], saved[*it].data(), block, &errorCode) || failed[*it]) && restored;
    restored = disk.sync(&errorCode) && restored;
    disk.dropCache();
    if (stopped) {
        result.error = "проверка прервана";
        return result;
    }
    // A card that takes nothing at its start does not take writes at all.
    if (!restored || failed[0]) {
        result.error = "карта не принимает запись";
        return result;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (failed[i]) {
            result.fake = true;
            result.holdsBytes = positions[i];
            break;
        }
    result.ran = true;
    return result;
}

std::string FakeCardText(const ProbeResult& result) {
    return "Карта поддельная: она хранит не больше " + std::to_string(result.holdsBytes / kMiB) + " Мбайт из " +
           std::to_string(result.reportedBytes / kMiB);
}

std::string ProbeVerdict(const ProbeResult& result) {
    if (!result.fake) return "настоящая, " + std::to_string(result.reportedBytes / kMiB) + " Мбайт";
    return "поддельная: хранит не больше " + std::to_string(result.holdsBytes / kMiB) + " Мбайт из " +
           std::to_string(result.reportedBytes / kMiB);
}

}  // namespace loader::card
