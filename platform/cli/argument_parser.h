#pragma once
// What both programs share in reading their command lines: one parser, so
// that every option is written `--opt value`, `--opt=value` or `-opt value`
// (and `-o value`, `-ovalue` for a one-letter name), anywhere among the
// other arguments; the arguments that are no options declared with their
// counts and checked here; and one decision whether the program opens its
// window, with one list of Qt's own options. Values and other arguments come
// back as the bytes the user gave: a file name in an old encoding reaches
// the file system as it is. Whatever of them is printed is escaped.
#include <QCommandLineParser>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cli/console.h"

namespace platform::cli {

struct Option {
    // Its names, the long one last: {"o", "output"}.
    std::vector<const char*> names;
    const char* description;
    // Empty for an option without a value.
    const char* valueName = "";
    // What the user is told when the value is missing: "--model needs A or
    // B"; "option --model needs a value" when empty.
    const char* missingValue = "";
};

// The arguments that are no options, of one kind: their name in the usage
// ("IMAGE.bix"), what --help says of them, what the user is told when they
// are missing ("no <what> given"), and how many there may be.
struct Positional {
    static constexpr int kAny = -1;
    std::string name;
    std::string help;
    std::string what;
    int least = 1;
    int most = 1;  // kAny: no limit
};

// An option or another argument, in the order the user gave them.
struct Argument {
    std::string option;  // its long name; empty for any other argument
    std::string value;
};

// How one command line is written: its program, its verb (none for a
// program without verbs), what --help says of it, its options and the
// arguments that are no options.
struct Syntax {
    const char* program;
    const char* verb = nullptr;
    const char* description = "";
    std::vector<Option> options;
    std::vector<Positional> positionals;
    // Printed on err after every bad usage.
    std::function<void(std::ostream&)> usage;
    // What --help prints on out; Qt's text from the above when empty.
    std::function<void(std::ostream&)> help;
};

// "program: problem" on err, escaped, then the usage; returns kExitUsage.
int BadUsage(Console& console, const char* program, const std::string& problem,
             const std::function<void(std::ostream&)>& usage);

class ArgumentParser {
public:
    explicit ArgumentParser(Syntax syntax);

    // The exit status when the command is done already: the help asked for
    // (on out, 0) or bad usage (one line on err, then the usage; 2): an
    // unknown option, a value missing or given to an option that takes none,
    // an argument missing or one too many.
    std::optional<int> parse(const Args& args, Console& console);

    bool isSet(const char* name) const;
    // The value given last; empty when none was.
    std::string value(const char* name) const;
    std::vector<std::string> values(const char* name) const;
    // The arguments that are no options.
    std::vector<std::string> positional() const;
    std::vector<Argument> inOrder() const;

    // Tells the user what is wrong with the command line, then the usage;
    // returns kExitUsage.
    int badUsage(Console& console, const std::string& problem) const {
        return BadUsage(console, syntax_.program, problem, syntax_.usage);
    }

private:
    const Option* optionNamed(const QString& name) const;
    std::optional<std::string> countProblem() const;

    Syntax syntax_;
    QCommandLineParser parser_;
    QStringList words_;
};

// How a program is started as its window: with no arguments, or only Qt's
// own options (which QApplication takes out of the command line, "-style
// fusion", "-bg red"), and besides them
struct WindowStart {
    // an option that asks for the window whatever else is given ("window"
    // for -window and --window), before any "--";
    const char* windowOption = nullptr;
    // the first word that is no option decides: the window where this says
    // so (files to open in it), the command line otherwise (a verb, files
    // to convert).
    std::function<bool(const std::string&)> opensWith;
};
bool OpensWindow(const Args& args, const WindowStart& start);

}  // namespace platform::cli
