#pragma once
// Tells a counterfeit card from a genuine one in seconds: tagged blocks are
// written at a few dozen places spread over the size the card reports, and
// read back from the card itself. A card that keeps only part of what it
// claims shows it here: places past its real size come back holding another
// block (its addresses wrap around onto the start), zeros, 0xFF, old data,
// or nothing at all. Every block the probe overwrites is put back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices/block_devices.h"

namespace loader::card {

struct ProbeResult {
    bool ran = false;            // false: the card could not be probed (error says why)
    bool fake = false;           // some place did not hold what was written there
    uint64_t holdsBytes = 0;     // below this every probed place held; the reported size on a genuine card
    uint64_t reportedBytes = 0;  // what the card says it holds
    std::string error;
};

// Where the probe writes on a card of `bytes` bytes: offsets of whole blocks,
// ascending, the first and the last block among them; denser towards the
// card's end, where a counterfeit card's real size usually lies, and at the
// powers of two, where the addresses of a card that wraps around meet again.
std::vector<uint64_t> ProbePositions(uint64_t bytes, std::size_t block);

// Probes the card open in disk, which reports `bytes` bytes. Stops early,
// putting back what it wrote, when cancelled() says so.
ProbeResult ProbeCardCapacity(platform::DeviceFile& disk, uint64_t bytes,
                              const std::function<bool()>& cancelled = {});

// "Карта поддельная: она хранит не больше N Мбайт из M".
std::string FakeCardText(const ProbeResult& result);
// For a line per card: "настоящая, 7580 Мбайт" or
// "поддельная: хранит не больше 7580 Мбайт из 61035".
std::string ProbeVerdict(const ProbeResult& result);

}  // namespace loader::card
