#pragma once
// `sndconv` with no arguments, or `sndconv --window FILE...` (how the desktop
// opens recordings with it): the converter's window until it is closed.

#include <QStringList>
#include <string>
#include <vector>

namespace converter {

// The converter's name on the desktop: its window class and settings, and
// its menu entry (org.example.soundimitator.sndconv.desktop).
inline constexpr const char* kConverterName = "sndconv";
inline constexpr const char* kConverterDesktopId = "org.example.soundimitator.sndconv";

// Files left on the command line once Qt and "--window" are taken out wait
// in the window until the user presses "Конвертировать".
int RunConverterWindow(int argc, char** argv);

// The recordings named on the window's command line (the program's name
// first, Qt's own options already taken out): everything but "--window";
// "--" ends the options.
std::vector<std::string> WindowFilesToOpen(const QStringList& arguments);

}  // namespace converter
