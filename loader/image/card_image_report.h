#pragma once
// Reads back a card image file: its header and directory, and whether the
// two agree with the records they point at. Plain C++ (no Qt), so that it
// can take any bytes at all.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loader/image/card_layout.h"

namespace loader::image {

// Random access to the image's bytes.
class ImageReader {
public:
    virtual ~ImageReader() = default;
    virtual uint64_t size() const = 0;
    // Reads size bytes at offset; false if they are not all there.
    virtual bool read(uint64_t offset, void* out, std::size_t size) const = 0;
    // The open file the bytes are read from, for copies the kernel makes
    // itself; -1 when there is none (memory, a card read past the cache).
    virtual int fileDescriptor() const { return -1; }
};

struct InspectedEntry {
    enum class Kind { Voice, Function, AlarmSound, TimerSound };
    uint32_t index = 0;  // 1-based directory slot
    Kind kind = Kind::Voice;
    uint32_t startBlock = 0;
    uint32_t sampleCount = 0;
    uint8_t encoding = 0;
    uint8_t functionCode = 0;
};

struct InspectedImage {
    bool magicOk = false;
    uint32_t voiceCount = 0;
    uint32_t entryCount = 0;
    uint32_t nameAreaStart = 0;
    std::optional<DeviceModel> model;
    uint64_t sizeBytes = 0;
    std::vector<InspectedEntry> entries;
    std::vector<std::string> problems;  // empty when the image is consistent
    // Worth knowing but no fault: a voice in an encoding this loader does not
    // know (the table and the builder take it as it is).
    std::vector<std::string> notes;
};

InspectedImage InspectCardImage(const ImageReader& reader);

// Data bytes a record of n samples in this encoding holds; nullopt for an
// encoding the device does not know.
std::optional<uint64_t> RecordDataLength(uint32_t sampleCount, uint8_t encoding);

// The printed report: header, directory and the problems found.
std::string FormatInspection(const InspectedImage& image);

}  // namespace loader::image
