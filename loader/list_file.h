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

#include <string_view>
#include <vector>

namespace loader {

// A list is a few hundred short lines; anything far bigger is no list (a
// disk image, /dev/urandom) and is refused before it can fill the memory.
constexpr std::size_t kMaxListBytes = 16 * 1024 * 1024;
// Longer than any path the system accepts.
constexpr std::size_t kMaxListLineBytes = 4096;

enum class ListReadStatus { Ok, NotFound, Unreadable, Refused };

// Reads every entry of the list file at path (as ReadListLine gives them).
// Only a regular file is read, opened without blocking; a list over
// kMaxListBytes or with a line over kMaxListLineBytes is Refused. On any
// status but Ok, *error holds the user's message naming the list.
ListReadStatus ReadListFile(const std::string& path, std::vector<std::string>* entries,
                            std::string* error);
// The same rules over a list's bytes already in memory.
ListReadStatus ParseListText(std::string_view bytes, const std::string& listName,
                             std::vector<std::string>* entries, std::string* error);

}  // namespace loader
