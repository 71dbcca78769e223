#include "loader/cli/commands.h"

namespace loader::cli {

std::span<const Command> Commands() {
    // A new verb is one line here (and its function in commands.h).
    static const Command kCommands[] = {
        {"build", "build a card image file", RunBuild},
        {"inspect", "show what a card image holds", RunInspect},
        {"play", "play a voice through the sound output", RunPlay},
        {"devices", "list the memory cards that can be written", RunDevices},
        {"write", "write a card image file onto memory cards", RunWrite},
        {"read", "read a memory card's image into a file", RunRead},
        {"extract", "take the voices out of a card image or a card", RunExtract},
    };
    return kCommands;
}

}  // namespace loader::cli
