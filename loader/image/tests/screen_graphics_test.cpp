/*
 * Tests the picture helpers. The bitmap format has a width byte and a height byte, followed by
 * bands of 8 columns, each band storing its rows bottom-up with the leftmost column in bit 7. The
 * tests then build on that format: display names derived from file names, resource pictures
 * converted and cleared to whole blocks, glyphs rendered upright or turned, two-line menu labels,
 * and a preview that places pictures on an 80 x 144 frame around a 64 x 128 screen.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "loader/image/pictures/screen_bitmap.h"
#include "loader/image/pictures/screen_graphics.h"
#include "loader/image/pictures/screen_preview.h"

namespace loader::image {
namespace {

// Cases show the name is cut at the first "[" or else at the last dot, then trimmed of spaces and
// control characters. A file with no dot, or one that starts with "[", gives an empty name.
TEST(VoiceDisplayName, CutsAtLastDotOrFirstBracketAndTrims) {
    const std::pair<std::string, std::string> cases[] = {
        {"Утка кряква.trv", "Утка кряква"},
        {"Гусь [зов 2].trv", "Гусь"},
        {"Рябчик.осень.trv", "Рябчик.осень"},
        {" Глухарь .trv", "Глухарь"},
        {"Вальдшнеп#хорканье.trv", "Вальдшнеп#хорканье"},
        {"Лось]x[.trv", "Лось]x"},
        {"[1] Лось.trv", ""},
        {"Тетерев", ""},
        {".trv", ""},
        {"\tЧибис\x01.trv", "Чибис"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(VoiceDisplayName(file), name) << file;
}

// The pixel at (x, y) lives in byte 2 + (x / 8) * h + (h - 1 - y) under mask 0x80 >> (x % 8). For
// example, in a 10 x 3 picture, (9, 0) lands in byte 2 + 3 + 2 = 7 under mask 0x40.
TEST(ScreenBitmap, PixelPlacement) {
    struct Case {
        int w, h, x, y;
        std::size_t byte;
        uint8_t mask;
    };
    const Case cases[] = {
        {10, 3, 0, 2, 2, 0x80},   {10, 3, 0, 1, 3, 0x80},  {10, 3, 7, 0, 4, 0x01},
        {10, 3, 8, 2, 5, 0x80},   {10, 3, 9, 0, 7, 0x40},  {64, 32, 0, 31, 2, 0x80},
        {64, 32, 0, 0, 33, 0x80}, {64, 32, 63, 31, 226, 0x01}, {64, 32, 63, 0, 257, 0x01},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pic(ScreenBitmapSize(c.w, c.h), 0);
        pic[0] = static_cast<uint8_t>(c.w);
        pic[1] = static_cast<uint8_t>(c.h);
        // SetScreenPixel takes the height as an argument, while ScreenPixelLit reads it from the
        // header bytes set just above.
        SetScreenPixel(pic.data(), c.h, c.x, c.y);
        for (std::size_t i = 2; i < pic.size(); ++i)
            EXPECT_EQ(pic[i], i == c.byte ? c.mask : 0) << c.w << "x" << c.h << " byte " << i;
        EXPECT_TRUE(ScreenPixelLit(pic.data(), c.x, c.y));
    }
    // The size is 2 + ceil(w / 8) * h, so a 10 x 3 picture takes 2 + 2 * 3 = 8 bytes.
    EXPECT_EQ(ScreenBitmapSize(10, 3), 8u);
    EXPECT_EQ(ScreenBitmapSize(64, 32), 258u);
}

TEST(ConvertResourcePicture, EveryResourceClearsItsBlocksAndWritesItsSize) {
    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {
        {"LABEL0", 64, 32},     {"LABEL1", 64, 32},         {"LIGHTLABEL", 64, 32},
        {"CLOCKLABEL", 64, 32}, {"ALARMLABEL", 64, 32},     {"STOPWATCHLABEL", 64, 32},
        {"TIMERLABEL", 64, 32}, {"RING", 16, 13},           {"NORING", 16, 13},
        {"TIMER", 22, 13},      {"STOPWATCH", 23, 15},      {"INFINITY", 35, 15},
        {"PAUSE", 35, 8},       {"LOGO", 64, 128},          {"BADPOWER", 48, 90},
        {"TIMERENDWORK", 37, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling with 0xAA shows which bytes the conversion writes and which it leaves untouched.
        std::vector<uint8_t> out(2048, 0xAA);
        DebugView view;
        ASSERT_TRUE(ConvertResourcePicture(out.data(), c.name, &view));
        const std::size_t written = ScreenBitmapSize(c.w, c.h);
        // The cleared length is the picture size rounded up to whole 512-byte blocks. For 64 x 128
        // that is 1026 rounded up to 1536, and for 48 x 90 it is 542 rounded up to 1024.
        const std::size_t cleared = ClearedBytesFor(c.w, c.h);
        EXPECT_EQ(out[0], c.w);
        EXPECT_EQ(out[1], c.h);
        EXPECT_EQ(view.picture.size(), QSize(c.w, c.h));
        int lit = 0;
        for (std::size_t i = 2; i < written; ++i) lit += out[i] != 0;
        EXPECT_GT(lit, 0) << "the picture shows nothing";
        for (std::size_t i = written; i < cleared; ++i) ASSERT_EQ(out[i], 0) << i;
        for (std::size_t i = cleared; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << i;
    }
    EXPECT_EQ(ClearedBytesFor(64, 128), 1536u);
    EXPECT_EQ(ScreenBitmapSize(64, 128), 1026u);
    EXPECT_EQ(ClearedBytesFor(48, 90), 1024u);
    EXPECT_EQ(ScreenBitmapSize(48, 90), 542u);
    std::array<uint8_t, 512> out{};
    // An unknown resource name returns false instead of writing a picture.
    EXPECT_FALSE(ConvertResourcePicture(out.data(), "NOSUCHPICTURE"));
}

TEST(ResourcePictures, MenuItemBackgroundsArePixelExact) {
    // LABEL0 is lit only on alternate pixels of the top row (odd x) and of the bottom row (even
    // x).
    auto label0 = [](int x, int y) { return (y == 0 && x % 2 == 1) || (y == 31 && x % 2 == 0); };
    // LABEL1 is a frame with a cut top-left corner. The top row starts at x = 4, rows 1 to 3 step
    // diagonally in to x = 4 - y, and the bottom row is fully lit.
    auto label1 = [](int x, int y) {
        if (y == 0) return x >= 4;
        if (y >= 1 && y <= 3) return x == 4 - y || x == 63;
        if (y <= 30) return x == 0 || x == 63;
        return true;
    };
    for (const auto& [name, expected] :
         {std::pair<const char*, bool (*)(int, int)>{"LABEL0", label0}, {"LABEL1", label1}}) {
        std::array<uint8_t, 512> out{};
        ASSERT_TRUE(ConvertResourcePicture(out.data(), name));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(ScreenPixelLit(out.data(), x, y), expected(x, y))
                    << name << " " << x << "," << y;
    }
}

TEST(RenderGlyph, RotationTurnsTheCanvasClockwise) {
    struct Case {
        char ch;
        int w, h;
        bool rotated;
        int size;
    };
    const Case cases[] = {{'8', 49, 28, true, 40}, {':', 49, 16, true, 40},
                          {'5', 15, 28, false, 20}, {'.', 5, 5, false, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        std::array<uint8_t, 512> out;
        out.fill(0xAA);
        DebugView view;
        RenderGlyph(out.data(), QChar(c.ch), c.w, c.h, c.rotated, c.size, &view);
        EXPECT_EQ(out[0], c.w);
        EXPECT_EQ(out[1], c.h);
        const QImage& canvas = view.picture;
        // A turned glyph is drawn on an h-wide, w-tall canvas and then rotated into the w x h
        // picture.
        ASSERT_EQ(canvas.size(), c.rotated ? QSize(c.h, c.w) : QSize(c.w, c.h));
        // canvas (X, Y) lands on picture (w - 1 - Y, X) when rotated
        int lit = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const bool on = (canvas.pixel(x, y) & 0xFFFFFF) != 0;
                lit += on;
                // Canvas point (X, Y) maps to picture point (w - 1 - Y, X).
                const int px = c.rotated ? c.w - 1 - y : x;
                const int py = c.rotated ? x : y;
                ASSERT_EQ(ScreenPixelLit(out.data(), px, py), on) << x << "," << y;
            }
        }
        // Past the picture, the rest of the 512-byte block is zeroed.
        for (std::size_t i = ScreenBitmapSize(c.w, c.h); i < out.size(); ++i) ASSERT_EQ(out[i], 0);
        if (c.ch == '.') {
            EXPECT_EQ(lit, 0) << "the full stop lies below the top 5 rows of its box";
        } else {
            EXPECT_GT(lit, 20);
        }
    }
    // Canvas corners land on picture corners: (0, 0) top-right, (27, 48)
    // bottom-left.
    EXPECT_EQ(ScreenPixelByte(28, 48, 0), 2 + 6 * 28 + 27u);
    EXPECT_EQ(ScreenPixelMask(48), 0x80);
    EXPECT_EQ(ScreenPixelByte(28, 0, 27), 2u);
}

// The clock face is laid out for digits of the device's size: an "8" of the
// large set fills about 37 of the 49 canvas rows, one of the small set about
// 20 of 28.
TEST(RenderGlyph, DigitHeightOnTheCanvas) {
    struct Case {
        int w, h;
        bool rotated;
        int size, rows;
    };
    for (const Case& c : {Case{49, 28, true, 40, 37}, Case{15, 28, false, 20, 20}}) {
        SCOPED_TRACE(c.size);
        std::array<uint8_t, 512> out{};
        DebugView view;
        RenderGlyph(out.data(), QChar('8'), c.w, c.h, c.rotated, c.size, &view);
        int top = -1, bottom = -1;
        for (int y = 0; y < view.picture.height(); ++y) {
            for (int x = 0; x < view.picture.width(); ++x) {
                // Only the first and last rows holding any lit pixel are kept, which measures the
                // digit's drawn height.
                if ((view.picture.pixel(x, y) & 0xFFFFFF) == 0) continue;
                if (top < 0) top = y;
                bottom = y;
            }
        }
        ASSERT_GE(top, 0);
        // Allows one row of slack around the expected height.
        EXPECT_NEAR(bottom - top + 1, c.rows, 1) << "rows " << top << " to " << bottom;
    }
}

// Line 1 of a menu item sits on the row the device expects: the descender
// of "р" ends on row 14, just above the gap before line 2.
TEST(RenderNameLabel, LineOneDescenderEndsOnRow14) {
    std::array<uint8_t, 512> withLetter{}, without{};
    // Both labels draw the number and the background, so comparing them isolates the letter's own
    // pixels.
    RenderNameLabel(withLetter.data(), 1, "р", false);
    RenderNameLabel(without.data(), 1, "", false);
    int lowest = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (ScreenPixelLit(withLetter.data(), x, y) && !ScreenPixelLit(without.data(), x, y))
                lowest = y;
    EXPECT_EQ(lowest, 14);
}

// Pixels of a 64 x 32 menu item that are lit apart from its background.
int litOutsideBackground(const uint8_t* item, const uint8_t* background, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < 64; ++x)
            n += ScreenPixelLit(item, x, y) && !ScreenPixelLit(background, x, y);
    return n;
}

TEST(RenderNameLabel, TwoLinesSplitAtTheFirstHash) {
    struct Case {
        std::string name;
        bool framed;
        bool secondLine;
    };
    const Case cases[] = {{"", false, false},
                          {"Вальдшнеп#хорканье", false, true},
                          {"Вальдшнеп#хорканье", true, true},
                          {"a#b#c", true, true},
                          {"Утка кряква", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, 512> item;
        // The 0xAA fill proves the label writes its 64 x 32 header and zeroes bytes 258 to 511.
        item.fill(0xAA);
        RenderNameLabel(item.data(), 12, c.name, c.framed);
        std::array<uint8_t, 512> background{};
        // An unframed label is drawn over LABEL0 and a framed one over LABEL1.
        ConvertResourcePicture(background.data(), c.framed ? "LABEL1" : "LABEL0");
        EXPECT_EQ(item[0], 64);
        EXPECT_EQ(item[1], 32);
        for (std::size_t i = 258; i < item.size(); ++i) ASSERT_EQ(item[i], 0);
        // Line 1's box ends on row 14, line 2's starts on row 17.
        EXPECT_GT(litOutsideBackground(item.data(), background.data(), 0, 14), 10);
        // Rows 15 and 16 are the blank gap between the two lines.
        EXPECT_EQ(litOutsideBackground(item.data(), background.data(), 15, 16), 0);
        EXPECT_EQ(litOutsideBackground(item.data(), background.data(), 17, 31) > 0,
                  c.secondLine);
    }
    // Further hashes stay in line 2 as characters.
    std::array<uint8_t, 512> bc{}, b{};
    RenderNameLabel(bc.data(), 12, "a#b#c", false);
    RenderNameLabel(b.data(), 12, "a#b", false);
    // Only the first "#" splits the lines, so "a#b#c" and "a#b" draw different second lines.
    EXPECT_NE(bc, b);
}

// Returns a w x h picture with every pixel lit.
std::vector<uint8_t> allLit(int w, int h) {
    std::vector<uint8_t> pic(ScreenBitmapSize(w, h), 0);
    pic[0] = static_cast<uint8_t>(w);
    pic[1] = static_cast<uint8_t>(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetScreenPixel(pic.data(), h, x, y);
    return pic;
}

TEST(ScreenPreview, DrawClipsToTheScreen) {
    struct Case {
        int w, h, a, b;
        QRect shown;  // in screen coordinates
    };
    // a is the picture's left column and b is the height of its bottom row above the screen's
    // bottom row. For example, a 64 x 32 picture at b = 120 spans rows 120 to 151 from the bottom,
    // and only rows 120 to 127 show, as screen rows 0 to 7.
    const Case cases[] = {
        {64, 32, 0, 120, QRect(0, 0, 64, 8)},
        {8, 10, 60, 0, QRect(60, 118, 4, 10)},
        {64, 32, 0, 96, QRect(0, 0, 64, 32)},
        {10, 10, -5, -5, QRect(0, 123, 5, 5)},
    };
    for (const Case& c : cases) {
        ScreenPreview preview;
        const QImage empty = preview.oledscreen();
        const auto pic = allLit(c.w, c.h);
        preview.DrawOnScreenPreview(pic.data(), c.a, c.b);
        const QImage& shot = preview.oledscreen();
        for (int y = 0; y < 144; ++y) {
            for (int x = 0; x < 80; ++x) {
                // The screen sits 8 pixels in from the frame's edges, so screen (0, 0) is frame
                // pixel (8, 8).
                const bool inside = c.shown.contains(x - 8, y - 8);
                const QRgb expected = inside ? qRgb(192, 255, 0) : empty.pixel(x, y);
                ASSERT_EQ(shot.pixel(x, y), expected) << c.a << "," << c.b << " at " << x << "," << y;
            }
        }
    }
    ScreenPreview preview;
    EXPECT_EQ(preview.oledscreen().pixel(0, 0), qRgb(0, 96, 0));
    // The screen's corners are black at frame pixels (7, 7) and (72, 136), and the border colour
    // shows just outside them.
    EXPECT_EQ(preview.oledscreen().pixel(7, 7), qRgb(0, 0, 0));
    EXPECT_EQ(preview.oledscreen().pixel(72, 136), qRgb(0, 0, 0));
    EXPECT_EQ(preview.oledscreen().pixel(73, 137), qRgb(0, 96, 0));
}

TEST(ScreenPreview, ShowsFourItemsEndingAtTheSelectedRow) {
    struct Case {
        int voices, selected;
        int firstShown, shownCount;
    };
    // At most four items show, ending with the selected row and never starting before row 1. For
    // example, row 7 of 10 shows rows 4 to 7, and row 2 shows rows 1 to 4.
    const Case cases[] = {{10, 7, 4, 4}, {10, 2, 1, 4}, {10, 10, 7, 4}, {2, 1, 1, 2}, {0, 0, 1, 0}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (int i = 1; i <= c.voices; ++i) names.push_back("Голос " + std::to_string(i) + ".trv");
        ScreenPreview preview;
        preview.RefreshScreenPreview(names, c.selected, DeviceModel::TarvelB);
        ScreenPreview expected;
        for (int k = 0; k < c.shownCount; ++k) {
            std::array<uint8_t, 512> item{};
            const int row = c.firstShown + k;
            RenderNameLabel(item.data(), row, VoiceDisplayName(names[row - 1]), false);
            // The first shown row is drawn at the top (b = 96), and each later row sits 32 pixels
            // lower. All items are drawn unframed.
            expected.DrawOnScreenPreview(item.data(), 0, 96 - 32 * k);
        }
        EXPECT_EQ(preview.oledscreen(), expected.oledscreen())
            << c.voices << " voices, row " << c.selected;
    }
    // The model without a screen leaves the preview as it was.
    ScreenPreview preview;
    const auto pic = allLit(8, 8);
    preview.DrawOnScreenPreview(pic.data(), 0, 0);
    const QImage before = preview.oledscreen();
    // Asking the model without a screen to refresh the preview leaves it unchanged.
    preview.RefreshScreenPreview({"a.trv"}, 1, DeviceModel::TarvelA);
    EXPECT_EQ(preview.oledscreen(), before);
}

}  // namespace
}  // namespace loader::image
