#pragma once
#include <string>

namespace loader {

// The program's file version, as the build stamped it ("7.1.0.1").
std::string FileVersionText();

// "Заливка звукоимитатора", the name the desktop shows for the program.
extern const char* const kApplicationTitle;
// The loader's name on the desktop: its window class and settings, and its
// menu entry (org.example.soundimitator.sndload.desktop).
inline constexpr const char* kLoaderName = "sndload";
inline constexpr const char* kLoaderDesktopId = "org.example.soundimitator.sndload";

}  // namespace loader
