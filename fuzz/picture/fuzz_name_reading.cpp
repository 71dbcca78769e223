// Arbitrary bytes as a voice's two menu items (plain, then framed), its
// number from the first byte: the name read back, if any, draws exactly
// these items again, and the file named after it is one name in its folder.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/image/card_layout.h"
#include "loader/image/pictures/name_reading.h"
#include "loader/image/pictures/screen_bitmap.h"
#include "loader/image/pictures/screen_graphics.h"
#include "loader/image/voice_extraction.h"

#include "fuzz/screen_font_application.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace loader::image;
    if (size < 1) return 0;
    const int number = 1 + data[0] % 250;
    std::array<uint8_t, 2 * BlockSize> items{};
    std::memcpy(items.data(), data + 1, std::min(size - 1, items.size()));
    // Most inputs get the item's own size, so the search sees any pixels.
    if (size % 2 == 0) {
        items[0] = items[BlockSize] = 64;
        items[1] = items[BlockSize + 1] = 32;
    }
    if (const auto name = ReadVoiceName(items.data(), items.data() + BlockSize, BlockSize, number)) {
        for (const bool framed : {false, true}) {
            std::array<uint8_t, BlockSize> drawn{};
            RenderNameLabel(drawn.data(), number, *name, framed);
            if (std::memcmp(drawn.data(), items.data() + (framed ? BlockSize : 0), ScreenBitmapSize(64, 32)) != 0)
                std::abort();
        }
        if (const auto file = loader::NamedVoiceFileName(*name, "07.trv")) {
            if (file->find('/') != std::string::npos || *file == "." || *file == ".." ||
                VoiceDisplayName(*file) != *name)
                std::abort();
        }
    }
    return 0;
}
