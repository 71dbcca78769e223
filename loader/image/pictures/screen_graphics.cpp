#include "loader/image/pictures/screen_graphics.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include <fontconfig/fontconfig.h>

#include "loader/image/card_layout.h"
#include "loader/image/pictures/screen_bitmap.h"
#include "loader/resources/fonts/screen_font.h"
#include "loader/resources/screen/screen_pictures.h"

namespace loader::image {

const std::array<const char*, 5> LabelResourceNames = {
    "LIGHTLABEL", "CLOCKLABEL", "ALARMLABEL", "STOPWATCHLABEL", "TIMERLABEL"};

namespace {

constexpr int kNameFontPoints = 8;
constexpr int kLabelLineTwoTop = 17;
constexpr int kLabelTextLeft = 2;
constexpr int kLabelLineOneBottom = 15;

// How FreeType fits the typeface to the pixel grid, fixed here rather than
// left to the machine's font settings. At menu-item size the typeface's own
// hints leave gaps and stray pixels ("5", "Будильник"); FreeType's
// autohinter gives even stems and spacing there. The clock digits keep the
// typeface's own hints, which draw them cleaner.
constexpr char kScreenFontHinting[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="family"><string>Liberation Sans</string></test>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
  </match>
  <match target="font">
    <test name="family"><string>Liberation Sans</string></test>
    <test name="pixelsize" compare="less"><double>16</double></test>
    <edit name="autohint" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";

// The device's texts are drawn in the typeface built into the loader, so a
// card image does not change with the fonts a machine has installed.
QString screenFontFamily() {
    static const QString family = [] {
        const auto file = resources::fonts::EmbeddedFile("LiberationSans-Regular");
        const int id = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
        // Loaded after Qt has read the font settings, so these rules come last
        // and win over the machine's own.
        FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                       reinterpret_cast<const FcChar8*>(kScreenFontHinting),
                                       FcTrue);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Liberation Sans") : families.first();
    }();
    return family;
}

// Points to pixels at a fixed 96 dpi, so pictures are the same on every
// machine whatever its display says.
QFont screenFont(int points) {
    return ScreenFont(static_cast<int>(std::lround(points * 96.0 / 72.0)));
}

void preparePainter(QPainter& painter, const QFont& font) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
}

bool isLit(const QImage& canvas, int x, int y) {
    return (canvas.pixel(x, y) & 0x00FFFFFF) != 0;
}

// Draws text with the top-left corner of its text box at (x, y).
void drawTextBox(QPainter& painter, int x, int y, const QString& text) {
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

}  // namespace

// No font merging: a character the typeface lacks is drawn as its empty box
// rather than taken from whatever font the machine has.
QFont ScreenFont(int pixelSize) {
    QFont font;
    font.setFamilies({screenFontFamily()});
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

std::string VoiceDisplayName(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t bracket = fileName.find('[');
    std::size_t cut = std::min(dot, bracket);  // npos when neither is there
    std::string name = cut == std::string::npos ? std::string() : fileName.substr(0, cut);
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t begin = 0, end = name.size();
    while (begin < end && blank(name[begin])) ++begin;
    while (end > begin && blank(name[end - 1])) --end;
    return name.substr(begin, end - begin);
}

std::size_t ClearedBytesFor(int width, int height) {
    return (ScreenBitmapSize(width, height) + BlockSize - 1) / BlockSize * BlockSize;
}

QImage LoadResourcePicture(const std::string& resourceName) {
    // Decoded once: a build draws the two menu backgrounds for every voice.
    // Names are read back on the import's thread while the window draws.
    static std::mutex lock;
    static std::map<std::string, QImage, std::less<>> decoded;
    const std::lock_guard<std::mutex> hold(lock);
    if (auto it = decoded.find(resourceName); it != decoded.end()) return it->second;
    const auto file = resources::screen::EmbeddedFile(resourceName);
    if (file.empty()) return {};
    QImage image;
    image.loadFromData(file.data(), static_cast<int>(file.size()), "PBM");
    decoded.emplace(resourceName, image);
    return image;
}

void RenderNameLabel(uint8_t* out, int number, const std::string& name, bool framed) {
    const QString text = QString::number(number) + "." + QString::fromStdString(name);
    const qsizetype hash = text.indexOf('#');
    const QString line1 = hash < 0 ? text : text.left(hash);
    const QString line2 = hash < 0 ? QString() : text.mid(hash + 1);
    RenderNameLabelLines(out, line1, line2, framed);
}

int NameLabelTextAdvance(const QString& text) {
    // Asked for every guess while a name is read back, on whichever thread
    // reads it.
    thread_local const QFontMetrics metrics(screenFont(kNameFontPoints));
    return metrics.horizontalAdvance(text);
}

int NameLabelTextLeft() { return kLabelTextLeft; }

int NameLabelLineTwoBand() { return kLabelLineTwoTop - 1; }

void RenderNameLabelLines(uint8_t* out, const QString& line1, const QString& line2, bool framed) {
    QImage canvas = LoadResourcePicture(framed ? "LABEL1" : "LABEL0")
                        .convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        preparePainter(painter, screenFont(kNameFontPoints));
        const int y1 = kLabelLineOneBottom - painter.fontMetrics().height();
        // A dark border around the letters keeps them readable where they
        // meet the item's rules or frame.
        painter.setPen(Qt::black);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                drawTextBox(painter, kLabelTextLeft + dx, y1 + dy, line1);
                drawTextBox(painter, kLabelTextLeft + dx, kLabelLineTwoTop + dy, line2);
            }
        }
        painter.setPen(QColor::fromRgb(kLitColour));
        drawTextBox(painter, kLabelTextLeft, y1, line1);
        drawTextBox(painter, kLabelTextLeft, kLabelLineTwoTop, line2);
    }
    std::memset(out, 0, BlockSize);
    const int w = canvas.width(), h = canvas.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (isLit(canvas, x, y)) SetScreenPixel(out, h, x, y);
    out[0] = static_cast<uint8_t>(w);
    out[1] = static_cast<uint8_t>(h);
}

void RenderGlyph(uint8_t* out, QChar ch, int width, int height, bool rotated, int fontSize,
                 DebugView* view) {
    QImage canvas(rotated ? height : width, rotated ? width : height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        preparePainter(painter, screenFont(fontSize));
        painter.setPen(QColor::fromRgb(kLitColour));
        drawTextBox(painter, 0, 0, QString(ch));
    }
    std::memset(out, 0, BlockSize);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool lit = rotated ? isLit(canvas, y, width - 1 - x) : isLit(canvas, x, y);
            if (lit) SetScreenPixel(out, height, x, y);
        }
    }
    out[0] = static_cast<uint8_t>(width);
    out[1] = static_cast<uint8_t>(height);
    if (view) view->picture = canvas;
}

bool ConvertResourcePicture(uint8_t* out, const std::string& resourceName, DebugView* view) {
    const QImage picture = LoadResourcePicture(resourceName);
    if (picture.isNull()) return false;
    const QImage canvas = picture.convertToFormat(QImage::Format_RGB32);
    const int w = canvas.width(), h = canvas.height();
    std::memset(out, 0, ClearedBytesFor(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (isLit(canvas, x, y)) SetScreenPixel(out, h, x, y);
    out[0] = static_cast<uint8_t>(w);
    out[1] = static_cast<uint8_t>(h);
    if (view) view->picture = canvas;
    return true;
}

QImage ScreenBitmapToImage(const uint8_t* picture) {
    const int w = picture[0], h = picture[1];
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ScreenPixelLit(picture, x, y)) image.setPixel(x, y, kLitColour);
    return image;
}

}  // namespace loader::image
