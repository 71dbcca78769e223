// Arbitrary bytes as a screen model image: inspected, then every picture
// read and drawn the way `sndload inspect --png` does, in memory. Sizes and
// offsets come from the bytes; nothing may be read outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "loader/image/card_directory.h"
#include "loader/image/memory_image_reader.h"
#include "loader/image/picture_export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace loader::image;
    const MemoryImageReader reader(data, size);
    const CardDirectory image = DecodeCardDirectory(reader, ImageMedium::File);
    // Pictures are drawn for every image that claims the screen model, even
    // an inconsistent one, so the picture code sees the worst.
    if (image.model != DeviceModel::TarvelB) return 0;
    // Every name picture is read the same way; a thousand of them per input
    // would only slow the search down.
    if (image.entryCount > 16) return 0;
    std::vector<RenderedPicture> pictures;
    std::string error;
    const bool ok = RenderPictures(reader, image, 1, &pictures, &error);
    if (ok == !error.empty()) std::abort();
    for (const RenderedPicture& p : pictures)
        if (p.image.isNull() || p.image.width() > 255 || p.image.height() > 255) std::abort();
    return 0;
}
