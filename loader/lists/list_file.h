#pragma once
// A voice list file on the disk, read whole and bounded (its text: list_format.h).
#include <string>
#include <vector>

#include "loader/lists/list_format.h"

namespace loader {

// Reads every entry of the list file at path, by the rules of ParseListText.
// Only a regular file is read, opened without blocking, and never more than
// kMaxListBytes of it. On any status but Ok, *error holds the user's message
// naming the list.
ListReadStatus ReadListFile(const std::string& path, std::vector<std::string>* entries,
                            std::string* error);

}  // namespace loader
