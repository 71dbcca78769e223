#pragma once
// What the command-line programs print: one line per message, and a failed
// standard output is an error, not a silent success.
#include <string>
#include <string_view>

namespace platform {

// The text with control characters (a newline in a file name, an escape
// sequence) written as \n, \t, \r, \\xHH and a backslash doubled, so a
// message naming any file stays one readable line.
std::string EscapeControlChars(std::string_view text);

// A message for the terminal whose names are escaped already: its own line
// breaks become separators ("; ", or a space where the next line is
// indented), and any other control character (from a system's error text)
// is shown as \xHH, not sent.
std::string OneLineMessage(std::string_view message);

// Flushes and closes stdout. When anything written there was lost (a full
// disk, a closed pipe), says so on stderr and returns 1; otherwise
// exitCode. The programs' main() returns through it.
int FinishStdout(int exitCode, const char* program);

}  // namespace platform
