#include "loader/cli/arguments.h"

#include <QGuiApplication>

#include "platform/ui/console_output.h"

namespace loader::cli {

namespace {

// Each byte a character of its own and back: nothing of a name is lost.
QString fromBytes(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }
std::string toBytes(const QString& text) { return text.toLatin1().toStdString(); }

QString dashed(const QString& name) { return (name.size() > 1 ? "--" : "-") + name; }

}  // namespace

ArgumentParser::ArgumentParser(const char* verb, const char* description, std::vector<Option> options,
                               const char* argumentsSyntax, const char* argumentsHelp)
    : verb_(verb), options_(std::move(options)) {
    // "-model A" as "--model A", the way Qt's own options and sndconv's are
    // written.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.setApplicationDescription(QString::fromUtf8(description));
    for (const Option& o : options_) {
        QStringList names;
        for (const char* n : o.names) names << QString::fromUtf8(n);
        parser_.addOption(QCommandLineOption(names, QString::fromUtf8(o.description), QString::fromUtf8(o.valueName)));
    }
    if (argumentsSyntax)
        parser_.addPositionalArgument(QStringLiteral("arguments"), QString::fromUtf8(argumentsHelp ? argumentsHelp : ""),
                                      QString::fromUtf8(argumentsSyntax));
}

const Option* ArgumentParser::optionNamed(const QString& name) const {
    for (const Option& o : options_)
        for (const char* n : o.names)
            if (name == QLatin1String(n)) return &o;
    return nullptr;
}

std::optional<int> ArgumentParser::parse(const Args& args, Console& console) {
    const QCommandLineOption help = parser_.addHelpOption();
    // A one-letter option with its value run on (-oIMAGE.bix) is split
    // first; a word that is an option's name stays one.
    words_.clear();
    bool options = true;
    for (const std::string& a : args) {
        const QString word = fromBytes(a);
        if (word == QLatin1String("--")) options = false;
        if (options && word.size() > 2 && word[0] == '-' && word[1] != '-' &&
            !optionNamed(word.mid(1).section('=', 0, 0))) {
            if (const Option* o = optionNamed(word.mid(1, 1)); o && *o->valueName) {
                words_ << word.left(2) << word.mid(2);
                continue;
            }
        }
        words_ << word;
    }
    if (!parser_.parse(QStringList{QStringLiteral("sndload")} + words_)) {
        if (!parser_.unknownOptionNames().isEmpty())
            return BadUsage(console, verb_, "unknown option " + toBytes(dashed(parser_.unknownOptionNames().first())));
        // The only other refusal is an option whose value is missing: the
        // last argument then names it.
        const QString last = words_.isEmpty() ? QString() : words_.last();
        const QString name = last.mid(last.startsWith(QLatin1String("--")) ? 2 : 1);
        if (const Option* o = optionNamed(name); o && *o->missingValue) return BadUsage(console, verb_, o->missingValue);
        return BadUsage(console, verb_, toBytes(parser_.errorText()));
    }
    if (parser_.isSet(help) || parser_.isSet(QStringLiteral("help-all"))) {
        // Qt names the program after the application object, which the
        // command line does not have yet.
        QString text = parser_.helpText();
        text = QStringLiteral("Usage: sndload %1").arg(QString::fromUtf8(verb_)) +
               text.mid(text.indexOf(QLatin1Char(' '), text.indexOf(QLatin1Char(':')) + 2));
        console.out << text.toStdString();
        console.out.flush();
        return kExitDone;
    }
    return std::nullopt;
}

bool ArgumentParser::isSet(const char* name) const { return parser_.isSet(QString::fromUtf8(name)); }

std::string ArgumentParser::value(const char* name) const { return toBytes(parser_.value(QString::fromUtf8(name))); }

std::vector<std::string> ArgumentParser::values(const char* name) const {
    std::vector<std::string> all;
    for (const QString& v : parser_.values(QString::fromUtf8(name))) all.push_back(toBytes(v));
    return all;
}

std::vector<std::string> ArgumentParser::positional() const {
    std::vector<std::string> all;
    for (const QString& v : parser_.positionalArguments()) all.push_back(toBytes(v));
    return all;
}

std::vector<Argument> ArgumentParser::inOrder() const {
    // QCommandLineParser keeps the values of each option in order, but not
    // their order among the rest; the words it accepted are walked again.
    std::vector<Argument> ordered;
    for (qsizetype i = 0; i < words_.size(); ++i) {
        const QString& word = words_[i];
        if (word == QLatin1String("--")) {
            for (++i; i < words_.size(); ++i) ordered.push_back({{}, toBytes(words_[i])});
            break;
        }
        if (!word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
            ordered.push_back({{}, toBytes(word)});
            continue;
        }
        QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
        QString value;
        const bool inlineValue = name.contains(QLatin1Char('='));
        if (inlineValue) {
            value = name.section('=', 1);
            name = name.section('=', 0, 0);
        }
        const Option* option = optionNamed(name);
        if (!option) continue;
        if (*option->valueName && !inlineValue && i + 1 < words_.size()) value = words_[++i];
        ordered.push_back({option->names.back(), toBytes(value)});
    }
    return ordered;
}

int BadUsage(Console& console, const char* verb, const std::string& problem) {
    console.err << "sndload: " << platform::EscapeControlChars(problem) << '\n';
    for (const Command& command : Commands())
        if (!verb || std::string(verb) == command.verb) console.err << command.usage << '\n';
    console.err.flush();
    return kExitUsage;
}

std::unique_ptr<QCoreApplication> EnsureApplication(QtNeeds needs) {
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char name[] = "sndload";
    static char* argv[] = {name, nullptr};
    if (needs == QtNeeds::Core) return std::make_unique<QCoreApplication>(argc, argv);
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
