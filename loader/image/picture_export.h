#pragma once
// Saves the pictures of a screen model image as enlarged PNG files, so a
// person can look at what the device will show.
#include <QByteArray>
#include <QImage>
#include <string>
#include <vector>

#include "loader/image/card_directory.h"

namespace loader::image {

struct RenderedPicture {
    std::string name;  // the file name without ".png"
    QImage image;      // enlarged scale times
};

// The picture starting at block, read and checked, enlarged scale times;
// false with *error (naming it as name) when it lies outside the image or
// has no valid size.
bool RenderPictureAt(const ImageReader& reader, uint32_t block, const std::string& name, int scale,
                     QImage* picture, std::string* error);

// The picture as PNG bytes; empty when it cannot be encoded.
QByteArray PngBytes(const QImage& picture);
// The picture as PNG, written through the atomic writer to path; false
// with *error naming path.
bool WritePng(const QImage& picture, const std::string& path, std::string* error);

// Every picture of the image, read and checked, in memory; false with
// *error when a picture lies outside the file or has no valid size.
bool RenderPictures(const ImageReader& reader, const CardDirectory& image, int scale,
                    std::vector<RenderedPicture>* pictures, std::string* error);

// Writes every picture of the image into dir (created if missing); returns
// the names of the files written, or nullopt-like empty list plus false on
// a write error.
bool ExportPictures(const ImageReader& reader, const CardDirectory& image,
                    const std::string& dir, int scale, std::vector<std::string>* written,
                    std::string* error);

}  // namespace loader::image
