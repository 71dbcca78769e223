#pragma once
// The loader's command line: one command per verb (`sndload build ...`,
// `sndload write ...`), each in its own *_command.cpp and listed once in
// commands.cpp. A command receives the words after its verb, as the bytes
// the user gave (a file name need not be UTF-8), and the console to talk on,
// and returns the exit status.
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace loader::cli {

// Exit statuses of every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;

// Where a command talks: results on out, messages on err, answers to its
// questions from in.
struct Console {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    // A person watches err (a terminal): long jobs show their progress there.
    bool showsProgress = false;
};

using CommandFunction = int (*)(const Args& args, Console& console);

struct Command {
    const char* verb;
    // The line `sndload --help` shows for the verb.
    const char* summary;
    // How the verb is written, shown with every bad usage of it.
    const char* usage;
    CommandFunction run;
};

// Every verb, in the order `sndload --help` lists them (commands.cpp).
std::span<const Command> Commands();

}  // namespace loader::cli
