#pragma once
// The device's picture format: width and height bytes, then 1-bit pixels in
// bands of 8 columns, each band bottom row first, the leftmost column in the
// most significant bit, a set bit lit.
#include <cstddef>
#include <cstdint>

namespace loader::image {

// Bytes of a W x H picture, header included.
constexpr std::size_t ScreenBitmapSize(int width, int height) {
    return 2 + static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>(height);
}

// Byte index and mask of pixel (x, y), y counted from the top.
inline std::size_t ScreenPixelByte(int height, int x, int y) {
    return 2 + static_cast<std::size_t>(x / 8) * height + (height - 1 - y);
}
inline uint8_t ScreenPixelMask(int x) { return static_cast<uint8_t>(0x80u >> (x % 8)); }

inline void SetScreenPixel(uint8_t* picture, int height, int x, int y) {
    picture[ScreenPixelByte(height, x, y)] |= ScreenPixelMask(x);
}
// Reads width and height from the picture's own header.
inline bool ScreenPixelLit(const uint8_t* picture, int x, int y) {
    return (picture[ScreenPixelByte(picture[1], x, y)] & ScreenPixelMask(x)) != 0;
}

}  // namespace loader::image
