#include "platform/cli/argument_parser.h"

#include <array>

#include "platform/translations/translation.h"
#include "platform/ui/console_output.h"

namespace platform::cli {

namespace {

// Each byte a character of its own and back: nothing of a name is lost.
QString fromBytes(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }
std::string toBytes(const QString& text) { return text.toLatin1().toStdString(); }

bool isOptionWord(const QString& word) { return word.size() > 1 && word[0] == QLatin1Char('-'); }
// "--model=A" -> "model"; "-o" -> "o".
QString nameOf(const QString& word) {
    return word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
}

// The options QGuiApplication and QApplication take from the command line
// (QApplication reads "--style" as "-style"); the first group takes a value.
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

// How many words Qt's own option at args[i] takes ("-style fusion": 2,
// "-reverse" or "--style=fusion": 1); 0 when args[i] is none, or its value
// is missing.
std::size_t qtOptionWords(const Args& args, std::size_t i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") return 0;
    const std::string name = arg.substr(arg.rfind("--", 0) == 0 ? 2 : 1);
    if (const auto eq = name.find('='); eq != std::string::npos)
        return among(kQtValueOptions, name.substr(0, eq)) ? 1 : 0;
    if (among(kQtValueOptions, name)) return i + 1 < args.size() ? 2 : 0;
    return among(kQtFlags, name) ? 1 : 0;
}

// The help's texts in the user's language (the program's name is the
// context of its texts in the translation).
QString translated(const char* context, const char* text) {
    return QString::fromStdString(Translate(context, text));
}

// The words Qt's help adds around the program's texts, in the user's
// language: the command line has no application object to translate them.
QString translateQtHelp(QString text) {
    const char* const kContext = "QCommandLineParser";
    for (const char* line : {"Options:", "Arguments:"})
        text.replace(QLatin1Char('\n') + QLatin1String(line) + QLatin1Char('\n'),
                     QLatin1Char('\n') + translated(kContext, line) + QLatin1Char('\n'));
    return text;
}

}  // namespace

ArgumentParser::ArgumentParser(Syntax syntax) : syntax_(std::move(syntax)) {
    // "-model A" as "--model A", the way Qt's own options are written.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const char* context = syntax_.program;
    if (*syntax_.description) parser_.setApplicationDescription(translated(context, syntax_.description));
    for (const Option& o : syntax_.options) {
        QStringList names;
        for (const char* n : o.names) names << QString::fromUtf8(n);
        parser_.addOption(QCommandLineOption(names, translated(context, o.description), QString::fromUtf8(o.valueName)));
    }
    for (const Positional& p : syntax_.positionals) {
        QString shown = QString::fromStdString(p.name);
        if (p.least == 0) shown = QLatin1Char('[') + shown + QLatin1Char(']');
        if (p.most == Positional::kAny) shown += QLatin1String("...");
        parser_.addPositionalArgument(QString::fromStdString(p.name), translated(context, p.help.c_str()), shown);
    }
}

const Option* ArgumentParser::optionNamed(const QString& name) const {
    for (const Option& o : syntax_.options)
        for (const char* n : o.names)
            if (name == QLatin1String(n)) return &o;
    return nullptr;
}

std::optional<int> ArgumentParser::parse(const Args& args, Console& console) {
    // Qt's help options, with their texts in the user's language.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  translated("QCommandLineParser", "Displays help on commandline options."));
    parser_.addOption(help);
    parser_.addOption(QCommandLineOption(
        QStringLiteral("help-all"), translated("QCommandLineParser", "Displays help including Qt specific options.")));
    const auto isHelp = [&](const QString& name) {
        return help.names().contains(name) || name == QLatin1String("help-all");
    };
    // A one-letter option with its value run on (-oIMAGE.bix) is split
    // first; a word that is an option's name stays one.
    words_.clear();
    bool options = true;
    for (const std::string& a : args) {
        const QString word = fromBytes(a);
        if (word == QLatin1String("--")) options = false;
        if (options && word.size() > 2 && word[0] == '-' && word[1] != '-' && !optionNamed(nameOf(word))) {
            if (const Option* o = optionNamed(word.mid(1, 1)); o && *o->valueName) {
                words_ << word.left(2) << word.mid(2);
                continue;
            }
        }
        words_ << word;
    }
    if (!parser_.parse(QStringList{QString::fromUtf8(syntax_.program)} + words_)) {
        // The first word at fault is named, as the user wrote it.
        for (qsizetype i = 0; i < words_.size(); ++i) {
            const QString& word = words_[i];
            if (word == QLatin1String("--")) break;
            if (!isOptionWord(word)) continue;
            const QString name = nameOf(word);
            const std::string shown = toBytes(word.section(QLatin1Char('='), 0, 0));
            const bool inlineValue = word.contains(QLatin1Char('='));
            const Option* o = optionNamed(name);
            if (!o && !isHelp(name)) return badUsage(console, "unknown option " + shown);
            if (!o || !*o->valueName) {
                if (inlineValue) return badUsage(console, "option " + shown + " takes no value");
            } else if (!inlineValue && ++i >= words_.size()) {
                return badUsage(console, *o->missingValue ? std::string(o->missingValue)
                                                          : "option " + shown + " needs a value");
            }
        }
        return badUsage(console, toBytes(parser_.errorText()));
    }
    if (parser_.isSet(help) || parser_.isSet(QStringLiteral("help-all"))) {
        if (syntax_.help) {
            syntax_.help(console.out);
        } else {
            // Qt names the program after the application object, which the
            // command line does not have yet.
            QString text = translateQtHelp(parser_.helpText());
            QString program = QString::fromUtf8(syntax_.program);
            if (syntax_.verb) program += QLatin1Char(' ') + QString::fromUtf8(syntax_.verb);
            const QString usage = translated("QCommandLineParser", "Usage: %1").arg(program);
            text = usage + text.mid(text.indexOf(QLatin1Char(' '), text.indexOf(QLatin1Char(':')) + 2));
            if (const qsizetype at = text.indexOf(QLatin1String(" [options]")); at >= 0)
                text.replace(at + 1, 9, translated("QCommandLineParser", "[options]"));
            console.out << text.toStdString();
        }
        console.out.flush();
        return kExitDone;
    }
    if (const auto problem = countProblem()) return badUsage(console, *problem);
    return std::nullopt;
}

std::optional<std::string> ArgumentParser::countProblem() const {
    const QStringList given = parser_.positionalArguments();
    qsizetype least = 0, most = 0;
    bool unlimited = false;
    for (const Positional& p : syntax_.positionals) {
        least += p.least;
        if (given.size() < least) return "no " + p.what + " given";
        if (p.most == Positional::kAny) unlimited = true;
        else most += p.most;
    }
    if (!unlimited && given.size() > most) return "unexpected argument " + toBytes(given[most]);
    return std::nullopt;
}

int BadUsage(Console& console, const char* program, const std::string& problem,
             const std::function<void(std::ostream&)>& usage) {
    console.err << program << ": " << platform::EscapeControlChars(problem) << '\n';
    if (usage) usage(console.err);
    console.err.flush();
    return kExitUsage;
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

bool OpensWindow(const Args& args, const WindowStart& start) {
    if (start.windowOption) {
        const std::string one = std::string("-") + start.windowOption, two = "-" + one;
        for (const std::string& a : args) {
            if (a == "--") break;
            if (a == one || a == two) return true;
        }
    }
    for (std::size_t i = 0; i < args.size();) {
        const std::string& arg = args[i];
        // The first word that is no option decides.
        if (arg.empty() || arg[0] != '-') return start.opensWith && start.opensWith(arg);
        const std::size_t words = qtOptionWords(args, i);
        if (words == 0) return false;
        i += words;
    }
    return true;
}

}  // namespace platform::cli
