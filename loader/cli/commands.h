#pragma once
// The commands of `sndload`, each in its own file; commands.cpp lists them.
#include "loader/cli/command.h"

namespace loader::cli {

// sndload build --model A|B [--list LISTFILE]... [VOICE.trv]... --output IMAGE.bix
int RunBuild(const Args& args, Console& console);
// sndload inspect IMAGE.bix [--png DIR]
int RunInspect(const Args& args, Console& console);
// sndload play VOICE.trv [--seconds S]
int RunPlay(const Args& args, Console& console);
// sndload devices [--sysroot DIR]
int RunDevices(const Args& args, Console& console);
// sndload write --device PATH [--device PATH]... IMAGE.bix [--yes] [--no-verify] [--sysroot DIR]
int RunWrite(const Args& args, Console& console);
// sndload read --device PATH OUT.bix [--sysroot DIR]
int RunRead(const Args& args, Console& console);
// sndload check
int RunCheck(const Args& args, Console& console);
// sndload extract IMAGE.bix --to OUTDIR | extract --device PATH --to OUTDIR [--sysroot DIR]
int RunExtract(const Args& args, Console& console);

}  // namespace loader::cli
