// Any bytes as a card image file through the inspection that `sndload
// inspect` runs: it must report problems, never crash or hang.
#include <cstddef>
#include <cstdint>

#include "loader/image/card_image_report.h"
#include "loader/image/memory_image_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const loader::image::MemoryImageReader reader(data, size);
    const auto image = loader::image::DecodeCardDirectory(reader, loader::image::ImageMedium::File);
    const std::string report = loader::image::FormatInspection(image);
    return report.empty() ? 1 : 0;
}
