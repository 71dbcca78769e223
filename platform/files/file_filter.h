#pragma once
// The classic dialog filter, "description|pattern|description|pattern",
// where one pattern may list several globs separated by ';'.
#include <string>
#include <vector>

namespace platform {

struct NameFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// Pairs in order; a trailing description without a pattern is dropped, an
// empty pattern matches every file. "*.*" becomes "*": on the card-making
// machines it meant every file, with or without a dot.
std::vector<NameFilter> ParseFileFilter(const std::string& filter);

// The same filter as Qt name filters, "description (glob glob)".
std::vector<std::string> QtNameFilters(const std::string& filter);

// The folder a dialog opens in: the given one, or `home` where the given one
// is empty or a drive path ("C:\") that means nothing on this system.
std::string DialogStartFolder(const std::string& initialDir, const std::string& home);

// `name` with ".ext" appended when its file name part has no extension.
std::string WithDefaultExtension(const std::string& name, const std::string& ext);

}  // namespace platform
