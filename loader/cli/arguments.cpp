/*
 * Adapts the shared platform command-line parser to sndload verbs. Each verb's parser prints that
 * verb's usage line, taken from the Commands registry, and BadUsage does the same. fromSyntax
 * turns a usage-style argument string into a Positional. EnsureApplication creates the Qt
 * application object a command needs, or nothing when one already exists.
 */
#include "loader/cli/arguments.h"

#include <QGuiApplication>

#include "loader/cli/commands.h"

namespace loader::cli {

namespace {

void verbUsage(std::ostream& err, const char* verb) {
    // With a null verb every registered usage is printed. An unknown verb prints nothing.
    for (const Command& command : Commands())
        if (!verb || std::string(verb) == command.verb) err << command.usage << '\n';
}

platform::cli::Syntax verbSyntax(const char* verb, const char* description, std::vector<Option> options,
                                 std::vector<Positional> positionals) {
    return {"sndload", verb, description, std::move(options), std::move(positionals),
            [verb](std::ostream& err) { verbUsage(err, verb); }, {}};
}

// "[VOICE.trv]..." as zero or more VOICE.trv.
std::vector<Positional> fromSyntax(const char* syntax, const char* help) {
    if (!syntax) return {};
    std::string name = syntax;
    Positional p{{}, help ? help : "", {}};
    // "[VOICE.trv]..." loses "..." here (most becomes kAny) and its brackets below (least becomes
    // 0), which leaves the name VOICE.trv. The length checks keep a bare "..." or "[]" as the name
    // itself.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "...") == 0) {
        name.resize(name.size() - 3);
        p.most = Positional::kAny;
    }
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
        p.least = 0;
    }
    p.name = p.what = name;
    return {p};
}

}  // namespace

ArgumentParser::ArgumentParser(const char* verb, const char* description, std::vector<Option> options,
                               std::vector<Positional> positionals)
    : platform::cli::ArgumentParser(verbSyntax(verb, description, std::move(options), std::move(positionals))) {}

ArgumentParser::ArgumentParser(const char* verb, const char* description, std::vector<Option> options,
                               const char* argumentsSyntax, const char* argumentsHelp)
    : ArgumentParser(verb, description, std::move(options), fromSyntax(argumentsSyntax, argumentsHelp)) {}

int BadUsage(Console& console, const char* verb, const std::string& problem) {
    return platform::cli::BadUsage(console, "sndload", problem, [verb](std::ostream& err) { verbUsage(err, verb); });
}

std::unique_ptr<QCoreApplication> EnsureApplication(QtNeeds needs) {
    // Returning null here leaves the existing application in charge; the caller owns and destroys
    // only the object made here.
    if (QCoreApplication::instance()) return nullptr;
    // These are static because QCoreApplication keeps references to argc and argv for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "sndload";
    static char* argv[] = {name, nullptr};
    if (needs == QtNeeds::Core) return std::make_unique<QCoreApplication>(argc, argv);
    // A platform the user has already chosen is kept; otherwise rendering works without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a desktop session Qt complains about the missing runtime
    // folder, which the commands never use; stderr is for the loader's own
    // messages.
    static const QtMessageHandler qtDefault = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QLatin1String("QStandardPaths: "))) return;
        qtDefault(type, context, text);
    });
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace loader::cli
