#include "loader/cli/command_line.h"

#include <iomanip>

#include "loader/cli/arguments.h"
#include "loader/table/file_version.h"
#include "platform/cli/argument_parser.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

namespace {

void usage(std::ostream& out) {
    const auto line = [&](const char* lead, const std::string& what, const char* summary) {
        out << lead << std::left << std::setw(16) << what << summary << '\n';
    };
    line("usage: sndload ", "[FILE]...", "open the loader window with voice files, lists or a card image");
    for (const Command& command : Commands())
        line("       sndload ", std::string(command.verb) + " ...", command.summary);
    line("       sndload ", "--version", "print the version");
    out.flush();
}

}  // namespace

bool OpensWindow(const Args& args) {
    // A word that is no verb names files to open in the window.
    return platform::cli::OpensWindow(args, {nullptr, [](const std::string& word) {
                                                 for (const Command& command : Commands())
                                                     if (word == command.verb) return false;
                                                 return true;
                                             }});
}

int RunCommandLine(const Args& args, Console& console) {
    const std::string first = args.empty() ? std::string() : args.front();
    if (first == "--version") {
        console.out << "sndload " << FileVersionText() << '\n';
        console.out.flush();
        return kExitDone;
    }
    if (first == "--help" || first == "-h") {
        usage(console.out);
        return kExitDone;
    }
    for (const Command& command : Commands())
        if (first == command.verb) return command.run(Args(args.begin() + 1, args.end()), console);
    console.err << "sndload: unknown command '" << platform::EscapeControlChars(first) << "'\n";
    usage(console.err);
    return kExitUsage;
}

Args Arguments(int argc, char** argv) { return Args(argv + 1, argv + argc); }

}  // namespace loader::cli
