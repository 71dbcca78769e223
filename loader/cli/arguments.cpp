#include "loader/cli/arguments.h"

#include <QCommandLineOption>
#include <QGuiApplication>

#include "loader/cli/command.h"

namespace loader::cli {

namespace {

const char* const kUsage =
    "usage: sndload build --model A|B [--list LISTFILE]... [VOICE.trv]... --output IMAGE.bix\n"
    "       sndload inspect IMAGE.bix [--png DIR]\n"
    "       sndload read --device PATH OUT.bix [--sysroot DIR]\n"
    "       sndload extract IMAGE.bix --to OUTDIR\n"
    "       sndload extract --device PATH --to OUTDIR [--sysroot DIR]\n";

// The parser's option, given any of its names, or null.
const QCommandLineOption* optionNamed(const QList<QCommandLineOption>& options, const QString& name) {
    for (const QCommandLineOption& option : options)
        if (option.names().contains(name)) return &option;
    return nullptr;
}

}  // namespace

int BadUsage(std::ostream& err, const std::string& problem) {
    err << "sndload: " << problem << '\n' << kUsage;
    err.flush();
    return kExitUsage;
}

std::optional<int> ParseArguments(QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                                  const QStringList& args, const char* verb, const std::vector<ValueProblem>& valueProblems,
                                  std::ostream& out, std::ostream& err) {
    parser.addOptions(options);
    const QCommandLineOption help = parser.addHelpOption();
    if (!parser.parse(QStringList{QStringLiteral("sndload")} + args)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            return BadUsage(err, "unknown option " + std::string(name.size() > 1 ? "--" : "-") + str(name));
        }
        // The only other refusal is an option whose value is missing: the
        // last argument then names it.
        const QString last = args.isEmpty() ? QString() : args.last();
        for (const ValueProblem& v : valueProblems) {
            const QCommandLineOption* option = optionNamed(options, v.option);
            if (!option) continue;
            for (const QString& name : option->names())
                if (last == (name.size() > 1 ? "--" : "-") + name) return BadUsage(err, v.problem);
        }
        return BadUsage(err, str(parser.errorText()));
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Qt names the program after the application object, which the
        // command line does not have yet.
        QString text = parser.helpText();
        text = QStringLiteral("Usage: sndload %1").arg(QString::fromUtf8(verb)) +
               text.mid(text.indexOf(QLatin1Char(' '), text.indexOf(QLatin1Char(':')) + 2));
        out << str(text);
        out.flush();
        return kExitDone;
    }
    return std::nullopt;
}

std::vector<Argument> InOrder(const QList<QCommandLineOption>& options, const QStringList& args) {
    std::vector<Argument> ordered;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--")) {
            for (++i; i < args.size(); ++i) ordered.push_back({QString(), args[i]});
            break;
        }
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            ordered.push_back({QString(), arg});
            continue;
        }
        const bool longForm = arg.startsWith(QLatin1String("--"));
        QString name = arg.mid(longForm ? 2 : 1);
        QString value;
        bool inlineValue = false;
        if (longForm && name.contains(QLatin1Char('='))) {
            value = name.mid(name.indexOf(QLatin1Char('=')) + 1);
            name = name.left(name.indexOf(QLatin1Char('=')));
            inlineValue = true;
        } else if (!longForm && name.size() > 1) {
            // -oIMAGE.bix: a short option with its value run on.
            value = name.mid(1);
            name = name.left(1);
            inlineValue = true;
        }
        const QCommandLineOption* option = optionNamed(options, name);
        if (!option) continue;
        if (!option->valueName().isEmpty() && !inlineValue && i + 1 < args.size()) value = args[++i];
        ordered.push_back({option->names().last(), value});
    }
    return ordered;
}

std::unique_ptr<QGuiApplication> EnsureGuiApplication() {
    if (QGuiApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a desktop session Qt complains about the missing runtime
    // folder, which the commands never use; stderr is for the loader's own
    // messages.
    static const QtMessageHandler qtDefault = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QLatin1String("QStandardPaths: "))) return;
        qtDefault(type, context, text);
    });
    static int argc = 1;
    static char name[] = "sndload";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::unique_ptr<QCoreApplication> EnsureCoreApplication() {
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char name[] = "sndload";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace loader::cli
