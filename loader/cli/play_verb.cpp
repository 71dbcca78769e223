// sndload play: the listening of the window without the window.
#include "loader/cli/commands.h"
#include "loader/play_command.h"

namespace loader::cli {

int RunPlay(const QStringList& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words;
    for (const QString& arg : args) words.push_back(arg.toLocal8Bit().toStdString());
    return RunPlayCommand(words, out, err);
}

}  // namespace loader::cli
