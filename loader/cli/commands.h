#pragma once
// The commands of `sndload`, each in its own file; commands.cpp lists them.
#include "loader/cli/command.h"

namespace loader::cli {

// sndload build --model A|B [--list LISTFILE]... [VOICE.trv]... --output IMAGE.bix
int RunBuild(const QStringList& args, std::ostream& out, std::ostream& err);
// sndload inspect IMAGE.bix [--png DIR]
int RunInspect(const QStringList& args, std::ostream& out, std::ostream& err);

}  // namespace loader::cli
