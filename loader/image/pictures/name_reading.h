#pragma once
// A voice's name read back from its menu item, the way the loader draws it:
// each guess at the next letter is drawn with the very code that draws the
// items and compared column by column with the picture, so what this loader
// drew is read back exactly, a letter cut at the item's right edge by what
// shows of it. Drawing needs a QGuiApplication (fonts).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace loader::image {

// The name whose item RenderNameLabel(number, name, framed) draws exactly
// as picture (size bytes, a 64 x 32 picture); nullopt when no name does.
// The text after the item's "#" is line 2. Of names that draw alike, the one
// read keeps to one alphabet where it can ("Owl" rather than Cyrillic "О" +
// "wl"); letters that lie wholly past the right edge are not there to read.
std::optional<std::string> ReadNameLabel(const uint8_t* picture, std::size_t size, int number,
                                         bool framed);

// A voice's name from its two items, unframed and framed (size bytes
// each), which must both draw as that name.
std::optional<std::string> ReadVoiceName(const uint8_t* unframed, const uint8_t* framed, std::size_t size,
                                         int number);

}  // namespace loader::image
