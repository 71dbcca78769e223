// sndconv: with files on the command line it converts them headless; with
// no arguments at all it is the converter's window.
#include <iostream>
#include <string>
#include <vector>

#include "converter/cli.h"
#include "platform/console_output.h"
#include "converter/window/run_window.h"

int main(int argc, char** argv) {
    if (argc == 1) return converter::RunConverterWindow(argc, argv);

    const int status = converter::RunConverterCli(std::vector<std::string>(argv + 1, argv + argc),
                                                  std::cout, std::cerr);
    // A summary lost on a full disk or a closed pipe is a failure.
    return platform::FinishStdout(status, "sndconv");
}
