// sndload devices / sndload write: the card commands of the window, on the
// terminal.
#include <unistd.h>

#include <iostream>

#include "loader/card/card_cli.h"
#include "loader/cli/commands.h"

namespace loader::cli {

int RunDevices(const QStringList& args, std::ostream& out, std::ostream& err) {
    return card::RunDevicesCommand(args, out, err);
}

int RunWrite(const QStringList& args, std::ostream& out, std::ostream& err) {
    // The questions are asked on the terminal; progress only where a person
    // watches stderr.
    return card::RunWriteCommand(args, out, err, std::cin, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace loader::cli
