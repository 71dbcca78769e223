#pragma once
// Voice list files: plain text, one voice file a line, in table order.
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

// path taken from folder: unchanged when absolute, else folder/path.
std::string ResolvePath(const std::string& folder, const std::string& path);

// The folder of a list file, absolute; a relative list path is taken from
// startFolder. Entries without a folder, or with a relative one, are the
// voices lying there: they are resolved against it once, when read.
std::string ListFolder(const std::string& listPath, const std::string& startFolder);

// The line a list kept in listFolder holds for the voice at voicePath: the
// path relative to listFolder when the voice lies in it or below (a bare
// name beside the list), the full path otherwise.
std::string ListEntryFor(const std::string& listFolder, const std::string& voicePath);

}  // namespace loader
