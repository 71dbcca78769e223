#include "loader/cli/command_line.h"

#include <array>
#include <iomanip>

#include "loader/cli/command.h"
#include "loader/file_version.h"

namespace loader::cli {

namespace {

void usage(std::ostream& out) {
    const auto line = [&](const char* lead, const std::string& what, const char* summary) {
        out << lead << std::left << std::setw(16) << what << summary << '\n';
    };
    line("usage: sndload ", "", "open the loader window");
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
bool among(const std::array<const char*, N>& names, const QString& name) {
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

}  // namespace

bool OpensWindow(const QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("--help") ||
            arg == QLatin1String("--version"))
            return false;
        QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        if (name.contains(QLatin1Char('='))) {
            if (!among(kQtValueOptions, name.left(name.indexOf(QLatin1Char('='))))) return false;
        } else if (among(kQtValueOptions, name)) {
            if (++i >= args.size()) return false;
        } else if (!among(kQtFlags, name)) {
            return false;
        }
    }
    return true;
}

int RunCommandLine(const QStringList& args, std::ostream& out, std::ostream& err) {
    const QString first = args.value(0);
    if (first == QLatin1String("--version")) {
        out << "sndload " << FileVersionText() << '\n';
        out.flush();
        return kExitDone;
    }
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        usage(out);
        return kExitDone;
    }
    for (const Command& command : Commands())
        if (first == QLatin1String(command.verb)) return command.run(args.mid(1), out, err);
    err << "sndload: unknown command '" << first.toStdString() << "'\n";
    usage(err);
    return kExitUsage;
}

QStringList Arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.push_back(QString::fromLocal8Bit(argv[i]));
    return args;
}

}  // namespace loader::cli
