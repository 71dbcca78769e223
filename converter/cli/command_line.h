#pragma once
// The converter's command line:
//   sndconv [--encoding adpcm4|pcm8|pcm16] [--gate THRESHOLD:DELAY]
//           [--stop-on-error] [--jobs N] [--any-input [--normalize] [--trim]] FILE...
// Converts like the window's batch, without a window.
#include <ostream>
#include <string>
#include <vector>

namespace converter {

constexpr int kCliAllConverted = 0;
constexpr int kCliSomeFailed = 1;
constexpr int kCliBadUsage = 2;

void PrintCliUsage(std::ostream& out);

// args without the program name. Failures go to err, one line each; the last
// line on out is the batch summary. Returns one of the kCli* codes.
int RunConverterCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// True when the arguments ask for the window rather than a conversion: none
// at all, or only Qt's own options ("-style fusion", "-platform xcb", ...),
// which then reach QApplication, or "--window" (with files for the window).
bool WantsConverterWindow(const std::vector<std::string>& args);

}  // namespace converter
