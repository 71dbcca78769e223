// sndconv: with files on the command line it converts them headless; with
// no arguments at all, or only Qt's own, it is the converter's window.
#include <iostream>
#include <string>
#include <vector>

#include "converter/cli/command_line.h"
#include "converter/window/run_window.h"
#include "platform/files/interrupt_cleanup.h"
#include "platform/ui/console_output.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (converter::WantsConverterWindow(args)) return converter::RunConverterWindow(argc, argv);
    // A conversion stopped with Ctrl+C or a kill leaves no half-written voice file.
    platform::InstallInterruptCleanup();

    const int status = converter::RunConverterCli(args, std::cout, std::cerr);
    // A summary lost on a full disk or a closed pipe is a failure.
    return platform::FinishStdout(status, "sndconv");
}
