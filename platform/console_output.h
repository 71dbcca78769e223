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

// Flushes and closes stdout. When anything written there was lost (a full
// disk, a closed pipe), says so on stderr and returns 1; otherwise
// exitCode. The programs' main() returns through it.
int FinishStdout(int exitCode, const char* program);

}  // namespace platform
