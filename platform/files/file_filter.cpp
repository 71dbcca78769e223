/*
 * Turns the dialog filter text into description and glob pairs and into Qt's "description (globs)"
 * form, and picks a dialog's start folder and a default extension. QtNameFilters rebuilds its text
 * from ParseFileFilter's result, so both agree on pairing, on trimming and on "*" standing in for
 * "*.*" and for an empty pattern.
 */
#include "platform/files/file_filter.h"

#include <cctype>

#include "platform/files/text.h"

namespace platform {
namespace {

// Always yields at least one part: "" gives {""}, "a||b" gives "a", "", "b", and a trailing
// separator leaves an empty last part.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto cut = text.find(sep, start);
        parts.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos) return parts;
        start = cut + 1;
    }
}

// Strips spaces only; tabs stay part of the glob.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<NameFilter> ParseFileFilter(const std::string& filter) {
    std::vector<NameFilter> filters;
    if (filter.empty()) return filters;
    const auto parts = split(filter, '|');
    // Only whole pairs are taken: "Text|*.txt|Odd" splits into three parts, so only i = 0 runs and
    // "Odd" is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        NameFilter f{parts[i], {}};
        for (const auto& glob : split(parts[i + 1], ';')) {
            const auto g = trimmed(glob);
            if (g.empty()) continue;
            f.patterns.push_back(g == "*.*" ? "*" : g);
        }
        // A pattern of nothing but spaces or ';' also ends up as "*".
        if (f.patterns.empty()) f.patterns.push_back("*");
        filters.push_back(std::move(f));
    }
    return filters;
}

std::vector<std::string> QtNameFilters(const std::string& filter) {
    std::vector<std::string> result;
    for (const auto& f : ParseFileFilter(filter)) {
        std::string globs;
        for (const auto& p : f.patterns) globs += (globs.empty() ? "" : " ") + p;
        result.push_back(f.description + " (" + globs + ")");
    }
    return result;
}

std::string DialogStartFolder(const std::string& initialDir, const std::string& home) {
    const bool drivePath = initialDir.size() >= 2 && initialDir[1] == ':' &&
                           std::isalpha(static_cast<unsigned char>(initialDir[0]));
    return initialDir.empty() || drivePath ? home : initialDir;
}

std::string WithDefaultExtension(const std::string& name, const std::string& ext) {
    if (ext.empty() || name.empty()) return name;
    // Any dot in the file name part counts as an extension, so "a.b" or a name starting with a dot
    // is returned unchanged.
    if (ExtractFileName(name).find('.') != std::string::npos) return name;
    return name + "." + ext;
}

}  // namespace platform
