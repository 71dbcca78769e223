#pragma once
// The commands of `sndload`, each in its own file; commands.cpp lists them.
#include "loader/cli/command.h"

namespace loader::cli {

// sndload build --model A|B [--list LISTFILE]... [VOICE.trv]... --output IMAGE.bix
int RunBuild(const QStringList& args, std::ostream& out, std::ostream& err);
// sndload inspect IMAGE.bix [--png DIR]
int RunInspect(const QStringList& args, std::ostream& out, std::ostream& err);
// sndload play VOICE.trv [--seconds S]
int RunPlay(const QStringList& args, std::ostream& out, std::ostream& err);
// sndload devices [--sysroot DIR]
int RunDevices(const QStringList& args, std::ostream& out, std::ostream& err);
// sndload write --device PATH [--device PATH]... IMAGE.bix [--yes] [--no-verify]
int RunWrite(const QStringList& args, std::ostream& out, std::ostream& err);
// sndload read --device PATH OUT.bix [--sysroot DIR]
int RunRead(const QStringList& args, std::ostream& out, std::ostream& err);
// sndload extract IMAGE.bix --to OUTDIR | extract --device PATH --to OUTDIR [--sysroot DIR]
int RunExtract(const QStringList& args, std::ostream& out, std::ostream& err);

}  // namespace loader::cli
