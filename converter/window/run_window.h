#pragma once
// `sndconv` with no arguments, or `sndconv --window FILE...` (how the desktop
// opens recordings with it): the converter's window until it is closed.

namespace converter {

// The converter's name on the desktop: its window class and settings, and
// its menu entry (org.example.soundimitator.sndconv.desktop).
inline constexpr const char* kConverterName = "sndconv";
inline constexpr const char* kConverterDesktopId = "org.example.soundimitator.sndconv";

// Files left on the command line once Qt and "--window" are taken out are
// converted in the window with its settings, as if dropped on it.
int RunConverterWindow(int argc, char** argv);

}  // namespace converter
