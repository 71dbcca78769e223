#pragma once
// The text of a voice list: one voice file a line, in table order; how a
// line becomes an entry, how an entry finds its voice, and the text a list
// is saved as. Nothing here opens a file (list_file.h reads one).
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loader {

// A list is a few hundred short lines; anything far bigger is no list (a
// disk image, /dev/urandom) and is refused before it can fill the memory.
constexpr std::size_t kMaxListBytes = 16 * 1024 * 1024;
// Longer than any path the system accepts.
constexpr std::size_t kMaxListLineBytes = 4096;

enum class ListReadStatus { Ok, NotFound, Unreadable, Refused };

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

// The whole text of a list kept in listFolder naming the voices in order,
// as "Сохранить список" writes it: one ListEntryFor a line, each ending with
// CR LF.
std::string ListText(const std::string& listFolder, const std::vector<std::string>& voicePaths);

// Every entry of a list's bytes (as ReadListLine gives them), listName
// naming it in messages. A list over kMaxListBytes or with a line over
// kMaxListLineBytes is Refused; on any status but Ok, *error holds the
// user's message naming the list.
ListReadStatus ParseListText(std::string_view bytes, const std::string& listName,
                             std::vector<std::string>* entries, std::string* error);

}  // namespace loader
