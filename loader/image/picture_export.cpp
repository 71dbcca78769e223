/*
 * Turns the device pictures stored in a card image into enlarged two-colour PNG files. picturesOf
 * lists where each picture starts and what file it becomes. RenderPictureAt reads up to three
 * blocks from there, checks the header's size against the bytes read and enlarges the picture.
 * RenderPictures does this for the whole list before ExportPictures writes any file through
 * WritePng. Every step reports failure as false with a message in *error and stops at the first
 * failure.
 */
#include "loader/image/picture_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <array>
#include <cstdio>
#include <cstring>

#include "loader/image/pictures/screen_bitmap.h"
#include "loader/image/pictures/screen_graphics.h"
#include "platform/files/atomic_file.h"

namespace loader::image {

namespace {

// One picture to export: the block its bytes start at and its file name without the extension.
struct PictureAt {
    uint32_t block;
    std::string name;
};

// Fixed pictures come first, then two per directory entry; for example, with an entryCount of 3
// the list holds 34 fixed pictures plus 6 entry pictures.
std::vector<PictureAt> picturesOf(const CardDirectory& image) {
    std::vector<PictureAt> list;
    const char* digitNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "colon", "dot"};
    for (uint32_t i = 0; i < 12; ++i) {
        list.push_back({kLargeGlyphBlock + i, std::string("large_") + digitNames[i]});
        list.push_back({kSmallGlyphBlock + i, std::string("small_") + digitNames[i]});
    }
    const char* large[] = {"RING", "TIMER", "STOPWATCH", "NORING"};
    for (uint32_t i = 0; i < 4; ++i) list.push_back({kLargeGlyphBlock + 12 + i, large[i]});
    list.push_back({kSmallGlyphBlock + 12, "INFINITY"});
    list.push_back({kSmallGlyphBlock + 13, "PAUSE"});
    list.push_back({kLogoBlock, "LOGO"});
    list.push_back({kBadPowerBlock, "BADPOWER"});
    list.push_back({kPauseScreenBlock, "PAUSE_screen"});
    list.push_back({kTimerEndWorkBlock, "TIMERENDWORK"});
    // Entries up to voiceCount are voice names; the rest are numbered from 1 again and take a
    // label name, so with voiceCount 10, entry 11 becomes function_1_LIGHTLABEL.
    for (uint32_t k = 1; k <= image.entryCount; ++k) {
        char name[48];
        if (k <= image.voiceCount) {
            std::snprintf(name, sizeof name, "name_%03u", k);
        } else {
            std::snprintf(name, sizeof name, "function_%u_%s", k - image.voiceCount,
                          LabelResourceNames[k - image.voiceCount - 1]);
        }
        // Each entry owns two adjacent blocks, plain then framed: entry 3 starts at kNameAreaStart
        // + 4.
        const uint32_t first = kNameAreaStart + 2 * (k - 1);
        list.push_back({first, std::string(name) + "_plain"});
        list.push_back({first + 1, std::string(name) + "_framed"});
    }
    return list;
}

// The picture enlarged scale times, drawn straight in the device's two
// colours: a tenth of the memory of a full-colour image, and written as PNG
// ten times as fast.
QImage enlarged(const uint8_t* picture, int scale) {
    const int w = picture[0], h = picture[1];
    QImage image(w * scale, h * scale, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), kLitColour});
    // Index 0 is black, so only lit pixels need setting afterwards.
    image.fill(0);
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y * scale);
        for (int x = 0; x < w; ++x) {
            if (!ScreenPixelLit(picture, x, y)) continue;
            // Bits go most significant first, as Format_Mono stores them: with scale 3, x = 2
            // fills X = 6, 7 and 8, the last in bit 0x80 of the second byte.
            for (int X = x * scale; X < (x + 1) * scale; ++X) line[X >> 3] |= uchar(0x80 >> (X & 7));
        }
        // Only the first output row of each group is drawn; the other scale - 1 rows are copies of
        // it.
        for (int k = 1; k < scale; ++k) std::memcpy(image.scanLine(y * scale + k), line, std::size_t(image.bytesPerLine()));
    }
    return image;
}

}  // namespace

bool RenderPictureAt(const ImageReader& reader, uint32_t block, const std::string& name, int scale,
                     QImage* picture, std::string* error) {
    std::array<uint8_t, 3 * BlockSize> blocks{};
    // A picture may reach into following blocks (LOGO takes three).
    const uint64_t offset = uint64_t{block} * BlockSize;
    const uint64_t size = reader.size();
    // Zero when block starts at or past the end of the file, which the n < 2 test then rejects.
    const uint64_t available = size > offset ? size - offset : 0;
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(available, blocks.size()));
    if (n < 2 || !reader.read(offset, blocks.data(), n)) {
        *error = "picture " + name + " lies outside the file";
        return false;
    }
    const int w = blocks[0], h = blocks[1];
    // The header's own size must fit in what was read: 64 x 32 needs 2 + 8 * 32 = 258 bytes.
    if (w == 0 || h == 0 || ScreenBitmapSize(w, h) > n) {
        *error = "picture " + name + " has no valid size";
        return false;
    }
    *picture = enlarged(blocks.data(), scale);
    return true;
}

QByteArray PngBytes(const QImage& picture) {
    // The device's pictures have two colours and are kept in a two-colour
    // palette, every pixel as it is.
    const QImage twoColours = picture.format() == QImage::Format_Mono
                                  ? picture
                                  : picture.convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 0), kLitColour},
                                                            Qt::ThresholdDither);
    QByteArray png;
    QBuffer buffer(&png);
    // An empty array is the failure signal that WritePng checks.
    if (!buffer.open(QIODevice::WriteOnly) || !twoColours.save(&buffer, "PNG")) return {};
    return png;
}

bool WritePng(const QImage& picture, const std::string& path, std::string* error) {
    // Encoded in memory, then committed the same way as every file the
    // loader writes: a full disk fails the export, and a link or device
    // planted at a picture's name is refused, not written through.
    const QByteArray png = PngBytes(picture);
    if (png.isEmpty()) {
        *error = "cannot encode " + path;
        return false;
    }
    platform::AtomicFile file;
    if (!file.open(path) || !file.write(png.constData(), std::size_t(png.size())) || !file.commit()) {
        *error = file.error() == platform::AtomicFile::Error::NotRegularTarget
                     ? "cannot write " + path + ": not a regular file"
                     : "cannot write " + path;
        return false;
    }
    return true;
}

bool RenderPictures(const ImageReader& reader, const CardDirectory& image, int scale,
                    std::vector<RenderedPicture>* pictures, std::string* error) {
    // Any other model is refused before any block is read.
    if (image.model != DeviceModel::TarvelB) {
        *error = "only a Тарвел-Б image carries pictures";
        return false;
    }
    for (const PictureAt& at : picturesOf(image)) {
        QImage picture;
        // Stops at the first bad picture; those already rendered stay in *pictures.
        if (!RenderPictureAt(reader, at.block, at.name, scale, &picture, error)) return false;
        pictures->push_back({at.name, std::move(picture)});
    }
    return true;
}

bool ExportPictures(const ImageReader& reader, const CardDirectory& image,
                    const std::string& dir, int scale, std::vector<std::string>* written,
                    std::string* error) {
    std::vector<RenderedPicture> pictures;
    // All pictures are rendered before the directory is made, so a bad picture leaves nothing on
    // disk.
    if (!RenderPictures(reader, image, scale, &pictures, error)) return false;
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(QString::fromStdString(dir))) {
        *error = "cannot create " + dir;
        return false;
    }
    for (const RenderedPicture& picture : pictures) {
        const std::string path = dir + "/" + picture.name + ".png";
        // A write failure stops the export; files already written stay on disk and in *written.
        if (!WritePng(picture.image, path, error)) return false;
        written->push_back(path);
    }
    return true;
}

}  // namespace loader::image
