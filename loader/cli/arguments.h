#pragma once
// What the commands share in reading their arguments: one parser for every
// verb, so that each takes `--opt value`, `--opt=value` and `-opt value`
// alike (and `-o value`, `-ovalue` for a one-letter name), anywhere among
// the other arguments. Values and other arguments come back as the bytes
// the user gave: a file name in an old encoding reaches the file system as
// it is. Whatever of them is printed is escaped.
#include <QCommandLineParser>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loader/cli/command.h"

class QCoreApplication;

namespace loader::cli {

struct Option {
    // Its names, the long one last: {"o", "output"}.
    std::vector<const char*> names;
    const char* description;
    // Empty for an option without a value.
    const char* valueName = "";
    // What the user is told when the value is missing: "--model needs A or B".
    const char* missingValue = "";
};

// An option or another argument, in the order the user gave them.
struct Argument {
    std::string option;  // its long name; empty for any other argument
    std::string value;
};

class ArgumentParser {
public:
    // The verb's options; what its --help says of it and of the arguments
    // that are no options ("IMAGE.bix", "[VOICE.trv]...").
    ArgumentParser(const char* verb, const char* description, std::vector<Option> options,
                   const char* argumentsSyntax = nullptr, const char* argumentsHelp = nullptr);

    // The exit status when the command is done already: the help asked for
    // (on out, 0) or bad usage (on err, 2).
    std::optional<int> parse(const Args& args, Console& console);

    bool isSet(const char* name) const;
    // The value given last; empty when none was.
    std::string value(const char* name) const;
    std::vector<std::string> values(const char* name) const;
    // The arguments that are no options.
    std::vector<std::string> positional() const;
    std::vector<Argument> inOrder() const;

private:
    const Option* optionNamed(const QString& name) const;

    const char* verb_;
    std::vector<Option> options_;
    QCommandLineParser parser_;
    QStringList words_;
};

// Tells the user what is wrong with the command line, with the verb's usage
// (or every verb's, for none); returns kExitUsage.
int BadUsage(Console& console, const char* verb, const std::string& problem);

// What a command needs of Qt: text rendering (a GUI application, without a
// display), or only an application object (udisks2 over D-Bus, the sound
// output's thread).
enum class QtNeeds { Core, Gui };
// The command line's application object, made here for every command; null
// when one exists already.
std::unique_ptr<QCoreApplication> EnsureApplication(QtNeeds needs);

}  // namespace loader::cli
