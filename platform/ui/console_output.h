#pragma once
// What the command-line programs print: one line per message, and a failed
// standard output is an error, not a silent success.
#include <string>
#include <string_view>

namespace platform {

// Everything either program prints that comes from outside (a file name, an
// option's value, a device's strings) goes through here: control characters
// (a newline in a file name, an escape sequence) written as \n, \t, \r,
// \xHH, the C1 controls U+0080 to U+009F as \u{9b}, a byte that is no part
// of well-formed UTF-8 as \xHH, and a backslash doubled, so a message naming
// any file stays one readable line and cannot steer the terminal.
std::string EscapeControlChars(std::string_view text);

// A message for the terminal whose names are escaped already: its own line
// breaks become separators ("; ", or a space where the next line is
// indented), and any other control character (from a system's error text)
// or stray byte is shown as above, not sent.
std::string OneLineMessage(std::string_view message);

// Flushes and closes stdout. When anything written there was lost (a full
// disk, a closed pipe), says so on stderr and returns 1; otherwise
// exitCode. The programs' main() returns through it.
int FinishStdout(int exitCode, const char* program);

}  // namespace platform
