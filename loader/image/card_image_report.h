#pragma once
// The printed report of `sndload inspect`: the header and directory of a
// card image as its directory reads them, the notes and the fault found.
// Plain C++ (no Qt).
#include <string>

#include "loader/image/card_directory.h"

namespace loader::image {

// The report, ending with "consistent" for a whole image or "problem: "
// and the fault, in the words of a report about the image's bytes.
std::string FormatInspection(const CardDirectory& directory);

}  // namespace loader::image
