/*
 * Draws the device's menu into an 80 x 144 RGB image: a frame colour with a black inner area, then
 * up to four 64 x 32 name items stacked down the 64 x 128 screen, each copied pixel by pixel from
 * its ScreenBitmap. RefreshScreenPreview picks which rows show, clears, renders each item into one
 * reused block and places it through DrawOnScreenPreview, which turns bottom-up positions into
 * image rows offset by the 8-pixel margin.
 */
#include "loader/image/pictures/screen_preview.h"

#include <QPainter>
#include <algorithm>
#include <array>

#include "loader/image/pictures/screen_bitmap.h"

namespace loader::image {

namespace {
constexpr int kScreenWidth = 64;
constexpr int kScreenHeight = 128;
constexpr int kScreenLeft = 8;
constexpr int kScreenTop = 8;
constexpr QRgb kFrameColour = 0xFF006000;
constexpr QRgb kPixelColour = 0xFFC0FF00;
constexpr int kItemsOnScreen = 4;
constexpr int kItemHeight = 32;
}  // namespace

ScreenPreview::ScreenPreview() : oledscreen_(80, 144, QImage::Format_RGB32) {
    ClearScreenPreview();
}

void ScreenPreview::ClearScreenPreview() {
    oledscreen_.fill(kFrameColour);
    QPainter painter(&oledscreen_);
    // The black area starts one pixel before the screen at (8, 8) and ends one after it, leaving a
    // one-pixel black edge between the frame and any lit pixel.
    painter.fillRect(QRect(7, 7, 66, 130), Qt::black);
}

void ScreenPreview::DrawOnScreenPreview(const uint8_t* picture, int a, int b) {
    const int w = picture[0], h = picture[1];
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!ScreenPixelLit(picture, x, y)) continue;
            // Picture row 0 is its top row, so with b = 96 and h = 32 row 0 lands on screen row 0,
            // the top.
            const int sx = a + x, sy = kScreenHeight - b - h + y;
            if (sx < 0 || sx >= kScreenWidth || sy < 0 || sy >= kScreenHeight) continue;
            oledscreen_.setPixel(sx + kScreenLeft, sy + kScreenTop, kPixelColour);
        }
    }
}

void ScreenPreview::RefreshScreenPreview(const std::vector<std::string>& fileNames,
                                         int selectedRow, DeviceModel model) {
    if (model != DeviceModel::TarvelB) return;
    // The selected voice is the bottom item once the menu has to scroll.
    const int first = std::max(selectedRow - (kItemsOnScreen - 1), 1);
    ClearScreenPreview();
    const int rows = static_cast<int>(fileNames.size());
    std::array<uint8_t, BlockSize> item{};
    // Stops early when the table has fewer rows than four from first onward.
    for (int k = 0; k < kItemsOnScreen && first + k <= rows; ++k) {
        const int row = first + k;
        RenderNameLabel(item.data(), row, VoiceDisplayName(fileNames[row - 1]), false);
        // k = 0 puts the item 96 rows up (the top slot), k = 3 on the bottom row.
        DrawOnScreenPreview(item.data(), 0, kScreenHeight - kItemHeight - kItemHeight * k);
    }
}

}  // namespace loader::image
