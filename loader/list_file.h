#pragma once
// Voice list files: plain text, one voice file name a line, in table order.
#include <cstdio>
#include <optional>
#include <string>

namespace loader {

// The next entry of an open list file, or nullopt at its end. Leading bytes
// 1..32 are skipped, the entry ends at its first byte below 32, and lines are
// read 1022 bytes at a time. The entry is returned as UTF-8: a line that is
// not valid UTF-8 is taken as Windows-1251, so lists written on Windows still
// find their voices.
std::optional<std::string> ReadListLine(std::FILE* file);

}  // namespace loader
