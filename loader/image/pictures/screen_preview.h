#pragma once
// The preview of the device screen in the loader's window: four voice menu
// items around the selected voice, as the screen model shows its menu.
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "loader/image/card_layout.h"
#include "loader/image/pictures/screen_graphics.h"

namespace loader::image {

class ScreenPreview {
public:
    ScreenPreview();

    // The empty screen: a green frame around the black 64 x 128 screen.
    void ClearScreenPreview();
    // Draws a picture's lit pixels with its bottom-left corner at screen
    // column a, b rows above the bottom row; what falls off the screen is
    // dropped.
    void DrawOnScreenPreview(const uint8_t* picture, int a, int b);
    // Redraws from the table's file names (row 1 first) and the selected
    // row (1-based; 0 when none); draws nothing for the model without screen.
    void RefreshScreenPreview(const std::vector<std::string>& fileNames, int selectedRow,
                              DeviceModel model);

    // The 80 x 144 picture of the window's preview control.
    const QImage& oledscreen() const { return oledscreen_; }
    // The debug view's picture: the last glyph or resource canvas made.
    DebugView& Image1() { return image1_; }

private:
    QImage oledscreen_;
    DebugView image1_;
};

}  // namespace loader::image
