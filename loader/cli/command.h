#pragma once
// The loader's command line: one command per verb (`sndload build ...`,
// `sndload write ...`), each in its own *_command.cpp and listed once in
// commands.cpp. A command receives the words after its verb, as the bytes
// the user gave (a file name need not be UTF-8), and the console to talk on,
// and returns the exit status.
#include <span>

#include "platform/cli/console.h"

namespace loader::cli {

using platform::cli::Args;
using platform::cli::Console;
using platform::cli::kExitDone;
using platform::cli::kExitFailed;
using platform::cli::kExitUsage;

using CommandFunction = int (*)(const Args& args, Console& console);

struct Command {
    const char* verb;
    // The line `sndload --help` shows for the verb (in English; translated
    // when shown).
    const char* summary;
    // How the verb is written, shown with every bad usage of it.
    const char* usage;
    CommandFunction run;
};

// Every verb, in the order `sndload --help` lists them (commands.cpp).
std::span<const Command> Commands();

}  // namespace loader::cli
