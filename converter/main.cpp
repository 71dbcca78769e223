// sndconv: with files on the command line it converts them headless; with
// no arguments at all it is the converter's window.
#include <iostream>
#include <string>
#include <vector>

#include "converter/cli.h"

int main(int argc, char** argv) {
    if (argc == 1) {
        // The window opens here once it exists.
        converter::PrintCliUsage(std::cerr);
        return converter::kCliBadUsage;
    }

    return converter::RunConverterCli(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                       std::cerr);
}
