// Any bytes as a card image file through the inspection that `sndload
// inspect` runs: it must report problems, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "loader/image/card_image_report.h"

namespace {

class MemoryReader : public loader::image::ImageReader {
public:
    MemoryReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, std::size_t size) const override {
        if (offset > size_ || size > size_ - offset) return false;
        std::memcpy(out, data_ + offset, size);
        return true;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const MemoryReader reader(data, size);
    const auto image = loader::image::InspectCardImage(reader);
    const std::string report = loader::image::FormatInspection(image);
    return report.empty() ? 1 : 0;
}
