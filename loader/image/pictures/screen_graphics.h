#pragma once
// The pictures the screen model shows: voice menu items, digits and the
// fixed pictures that ship with the loader, each made into a ScreenBitmap.
// Drawing needs a QGuiApplication (fonts); the results do not depend on the
// display: text is drawn at a fixed 96 dpi without smoothing.
#include <QChar>
#include <QFont>
#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace loader::image {

// The debug view: the last canvas a glyph or resource picture was made on.
struct DebugView {
    QImage picture;
};

// Function label pictures, in the order of the function entries.
extern const std::array<const char*, 5> LabelResourceNames;

// Lit pixels are drawn in this colour; anything not black counts as lit.
inline constexpr QRgb kLitColour = 0xFF00FF00;

// The typeface of the device's texts at a pixel size: built into the loader,
// drawn without smoothing, fitted to the pixel grid the same way on every
// machine.
QFont ScreenFont(int pixelSize);

// The name a voice gets on the device: the file name cut before its last
// "." or first "[" (whichever comes first), trimmed of spaces.
std::string VoiceDisplayName(const std::string& fileName);

// A 64 x 32 menu item "<number>.<name>", the name split into two lines at
// its first "#". Clears one block of out first.
void RenderNameLabel(uint8_t* out, int number, const std::string& name, bool framed);

// The same item from its two lines as they are drawn ("7.Утка", "кряква"):
// what reading a name back from its picture draws its guesses with.
void RenderNameLabelLines(uint8_t* out, const QString& line1, const QString& line2, bool framed);
// How far a line of an item's text reaches, in pixels, as it is drawn.
int NameLabelTextAdvance(const QString& text);
// Where the item's lines begin: the column of the text's left edge, and the
// first row of line 2 with its dark border (line 1 lies above it).
int NameLabelTextLeft();
int NameLabelLineTwoBand();

// One character as a width x height picture; rotated turns the upright
// character a quarter turn clockwise. Clears one block of out first.
void RenderGlyph(uint8_t* out, QChar ch, int width, int height, bool rotated, int fontSize,
                 DebugView* view = nullptr);

// The named picture resource as a ScreenBitmap of its own size; clears the
// blocks it occupies first. False when the loader has no such picture.
bool ConvertResourcePicture(uint8_t* out, const std::string& resourceName,
                            DebugView* view = nullptr);

// Bytes ConvertResourcePicture clears for a picture: its size rounded up to
// whole blocks.
std::size_t ClearedBytesFor(int width, int height);

// The loader's picture resource (white = lit), or a null image.
QImage LoadResourcePicture(const std::string& resourceName);

// The ScreenBitmap as an image, lit pixels in kLitColour on black.
QImage ScreenBitmapToImage(const uint8_t* picture);

}  // namespace loader::image
