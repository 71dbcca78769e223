/*
 * Dispatches sndload's arguments: --version and --help answer directly, a registered verb runs its
 * command with the words after it, and anything else is bad usage. OpensWindow uses the same verb
 * table to decide when the words are files for the window. Arguments drops the program name and
 * keeps the rest as raw bytes.
 */
#include "loader/cli/command_line.h"

#include <QString>
#include <iomanip>

#include "loader/cli/arguments.h"
#include "loader/table/file_version.h"
#include "platform/cli/argument_parser.h"
#include "platform/translations/translation.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

namespace {

// In the user's language (platform/translations); the syntax is the same
// in every language.
void usage(std::ostream& out) {
    const auto inLanguage = [](const char* text) { return platform::Translate("sndload", text); };
    const std::string first = inLanguage(QT_TRANSLATE_NOOP("sndload", "usage:")) + " sndload ";
    // Width is counted in QString units, so translated Cyrillic counts one per letter. Minus the 8
    // of "sndload ", the padding lines each later "sndload" up under the first. "usage: sndload "
    // has 15 characters, which gives 7 spaces.
    const std::string further = std::string(QString::fromStdString(first).size() - 8, ' ') + "sndload ";
    const auto line = [&](const std::string& lead, const std::string& what, const char* summary) {
        // setw(16) pads the command column so every summary starts in the same column.
        out << lead << std::left << std::setw(16) << what << inLanguage(summary) << '\n';
    };
    line(first, "[FILE]...",
         QT_TRANSLATE_NOOP("sndload", "open the loader window with voice files, lists or a card image"));
    for (const Command& command : Commands()) line(further, std::string(command.verb) + " ...", command.summary);
    line(further, "--version", QT_TRANSLATE_NOOP("sndload", "print the version"));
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
    // With no arguments, first is empty, matches no verb and falls through to the unknown-command
    // message.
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

// argv[0], the program name, is skipped.
Args Arguments(int argc, char** argv) { return Args(argv + 1, argv + argc); }

}  // namespace loader::cli
