#pragma once
// Card image bytes already in memory, read as a file is: what the fuzzers
// feed the readers and what tests build. The bytes stay the caller's.
#include <cstddef>
#include <cstdint>
#include <span>

#include "loader/image/card_directory.h"

namespace loader::image {

class MemoryImageReader : public ImageReader {
public:
    explicit MemoryImageReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    MemoryImageReader(const uint8_t* data, std::size_t size) : bytes_(data, size) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, void* out, std::size_t size) const override;

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace loader::image
