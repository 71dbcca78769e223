/*
 * Holds the registry of sndload verbs. It is one static table of verb, translatable summary, usage
 * text and the function that runs the verb, and its order is the order --help lists them in.
 * Dispatch, --help and bad-usage output all read this same table through Commands.
 */
#include "loader/cli/commands.h"

#include <QtGlobal>

namespace loader::cli {

std::span<const Command> Commands() {
    // A new verb is one line here (and its function in commands.h).
    static const Command kCommands[] = {
        {"build", QT_TRANSLATE_NOOP("sndload", "build a card image file"),
         "usage: sndload build --model A|B [--list LISTFILE]... [VOICE.trv]... --output IMAGE.bix", RunBuild},
        {"inspect", QT_TRANSLATE_NOOP("sndload", "show what a card image holds"), "usage: sndload inspect IMAGE.bix [--png DIR]", RunInspect},
        {"play", QT_TRANSLATE_NOOP("sndload", "play a voice through the sound output"), "usage: sndload play VOICE.trv [--seconds S]", RunPlay},
        {"devices", QT_TRANSLATE_NOOP("sndload", "list the memory cards that can be written"), "usage: sndload devices [--sysroot DIR]",
         RunDevices},
        {"write", QT_TRANSLATE_NOOP("sndload", "write a card image file onto memory cards"),
         "usage: sndload write --device PATH [--device PATH]... IMAGE.bix [--yes] [--no-verify] [--log FILE]\n"
         "                    [--sysroot DIR]",
         RunWrite},
        {"check", QT_TRANSLATE_NOOP("sndload", "tell whether memory cards hold what they claim"),
         "usage: sndload check --device PATH [--device PATH]... [--sysroot DIR]", RunCheck},
        {"read", QT_TRANSLATE_NOOP("sndload", "read a memory card's image into a file"), "usage: sndload read --device PATH OUT.bix [--sysroot DIR]",
         RunRead},
        {"extract", QT_TRANSLATE_NOOP("sndload", "take the voices out of a card image or a card"),
         "usage: sndload extract IMAGE.bix --to OUTDIR\n"
         "       sndload extract --device PATH --to OUTDIR [--sysroot DIR]",
         RunExtract},
    };
    return kCommands;
}

}  // namespace loader::cli
