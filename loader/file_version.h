#pragma once
#include <string>

namespace loader {

// The program's file version, as the build stamped it ("7.1.0.1").
std::string FileVersionText();

// "Заливка звукоимитатора", the name the desktop shows for the program.
extern const char* const kApplicationTitle;

}  // namespace loader
