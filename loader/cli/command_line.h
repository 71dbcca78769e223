#pragma once
// `sndload` with arguments: the verb decides the command; `--help` and
// `--version` answer at once. Without arguments, or with only the options
// Qt takes for its windows (-style fusion, -platform xcb, ...), the program
// opens its window instead.
#include "loader/cli/command.h"

namespace loader::cli {

// True when the arguments after the program name ask for the window.
bool OpensWindow(const Args& args);

// Runs `sndload <args>` without a window and returns the exit status:
// `--help` lists the verbs on out (0), `--version` prints the version (0),
// a verb runs its command, anything else is bad usage on err (2).
int RunCommandLine(const Args& args, Console& console);

// The process's arguments after the program name, as the bytes they are.
Args Arguments(int argc, char** argv);

}  // namespace loader::cli
