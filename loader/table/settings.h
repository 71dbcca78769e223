#pragma once
// The loader's optional settings file, sndload.inf, read once at start-up.
#include <string>

namespace loader {

// The value of the last line "DEBUG <number>" of the file, or 0 without one.
// Lines are read 79 characters at a time; the word must open the line in
// capitals, followed by optional white space and a signed decimal number.
int ReadDebugSetting(const std::string& path);

}  // namespace loader
