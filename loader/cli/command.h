#pragma once
// The loader's command line: one command per verb (`sndload build ...`,
// `sndload inspect ...`). A command receives the arguments after its verb
// and the streams to write to, and returns the exit status.
#include <QStringList>
#include <ostream>
#include <span>

namespace loader::cli {

// Exit statuses of every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

using CommandFunction = int (*)(const QStringList& args, std::ostream& out, std::ostream& err);

struct Command {
    const char* verb;
    // The line `sndload --help` shows for the verb.
    const char* summary;
    CommandFunction run;
};

// Every verb, in the order `sndload --help` lists them (commands.cpp).
std::span<const Command> Commands();

}  // namespace loader::cli
