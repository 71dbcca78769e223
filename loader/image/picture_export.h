#pragma once
// Saves the pictures of a screen model image as enlarged PNG files, so a
// person can look at what the device will show.
#include <string>
#include <vector>

#include "loader/image/card_image_report.h"

namespace loader::image {

// Writes every picture of the image into dir (created if missing); returns
// the names of the files written, or nullopt-like empty list plus false on
// a write error.
bool ExportPictures(const ImageReader& reader, const InspectedImage& image,
                    const std::string& dir, int scale, std::vector<std::string>* written,
                    std::string* error);

}  // namespace loader::image
