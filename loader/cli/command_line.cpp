#include "loader/cli/command_line.h"

#include <array>
#include <iomanip>

#include "loader/cli/arguments.h"
#include "loader/table/file_version.h"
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

// The options QGuiApplication and QApplication take from the command line;
// the first group takes a value.
constexpr std::array kQtValueOptions = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "style",
    "stylesheet", "session", "display", "geometry", "title", "name", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "fn", "font", "bg", "background", "fg", "foreground",
    "btn", "button", "im", "inputstyle", "visual", "ncols", "cmap"};
constexpr std::array kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

template <std::size_t N>
bool among(const std::array<const char*, N>& names, const std::string& name) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

}  // namespace

bool OpensWindow(const Args& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A word that is no verb names files to open in the window.
        if (arg.empty() || arg[0] != '-') {
            for (const Command& command : Commands())
                if (arg == command.verb) return false;
            return true;
        }
        if (arg == "--help" || arg == "--version") return false;
        const std::string name = arg.substr(arg.rfind("--", 0) == 0 ? 2 : 1);
        if (const auto eq = name.find('='); eq != std::string::npos) {
            if (!among(kQtValueOptions, name.substr(0, eq))) return false;
        } else if (among(kQtValueOptions, name)) {
            if (++i >= args.size()) return false;
        } else if (!among(kQtFlags, name)) {
            return false;
        }
    }
    return true;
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
