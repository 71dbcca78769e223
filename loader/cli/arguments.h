#pragma once
// The loader's verbs read their arguments with the one parser both programs
// share (platform/cli): `sndload <verb>`, with the verb's usage line from
// the registry after every bad usage.
#include <memory>
#include <string>
#include <vector>

#include "loader/cli/command.h"
#include "platform/cli/argument_parser.h"

class QCoreApplication;

namespace loader::cli {

using platform::cli::Argument;
using platform::cli::Option;
using platform::cli::Positional;

class ArgumentParser : public platform::cli::ArgumentParser {
public:
    // The verb's options and the arguments that are no options, with what
    // its --help says of it.
    ArgumentParser(const char* verb, const char* description, std::vector<Option> options,
                   std::vector<Positional> positionals = {});
    // The same with the arguments written as the usage writes them
    // ("IMAGE.bix", "[IMAGE.bix]", "[VOICE.trv]..."), named by that name
    // when missing.
    ArgumentParser(const char* verb, const char* description, std::vector<Option> options,
                   const char* argumentsSyntax, const char* argumentsHelp);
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
