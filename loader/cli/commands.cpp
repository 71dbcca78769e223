#include "loader/cli/commands.h"

namespace loader::cli {

std::span<const Command> Commands() {
    // A new verb is one line here (and its function in commands.h).
    static const Command kCommands[] = {
        {"build", "build a card image file", RunBuild},
        {"inspect", "show what a card image holds", RunInspect},
    };
    return kCommands;
}

}  // namespace loader::cli
