#pragma once
// `sndconv` with no arguments: the converter's window until it is closed.

namespace converter {

int RunConverterWindow(int argc, char** argv);

}  // namespace converter
