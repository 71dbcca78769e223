#pragma once
// The card commands of `sndload`: `devices` lists the cards the window would
// offer, `write` writes an image file onto one or more of them. Each takes
// the arguments after its verb and writes to the streams it is given.
#include <QStringList>
#include <iosfwd>

namespace loader::card {

// sndload devices [--sysroot DIR]
int RunDevicesCommand(const QStringList& arguments, std::ostream& out, std::ostream& err);

// sndload write --device PATH [--device PATH]... IMAGE.bix [--yes] [--no-verify] [--sysroot DIR]
// Questions are read from in unless --yes answers them. Progress goes to
// err when showProgress (the caller passes whether stderr is a terminal).
int RunWriteCommand(const QStringList& arguments, std::ostream& out, std::ostream& err, std::istream& in,
                    bool showProgress);

// `devices` or `write` from a program's argv (argv[1] the verb), on the
// standard streams; -1 when argv[1] is neither.
int RunCardCli(int argc, char** argv);

}  // namespace loader::card
