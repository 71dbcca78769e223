/*
 * Parses integers and cuts paths down to file names; StrToInt reports every rejection by throwing
 * one Error that carries the text.
 */
#include "platform/files/text.h"

#include <cctype>
#include <climits>

namespace platform {

int StrToInt(const std::string& text) {
    const auto fail = [&] { return Error("'" + text + "' is not a valid integer value"); };
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // Leading spaces are skipped, trailing ones are not. The sign comes before any hex prefix, so
    // "-$1F" gives -31.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) throw fail();
    long long value = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit;
        if (std::isdigit(c)) digit = c - '0';
        else if (base == 16 && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
        else throw fail();
        value = value * base + digit;
        // Capping at INT_MAX + 1 keeps the long long from overflowing and still admits
        // "-2147483648"; "2147483648" passes here and is rejected once the sign is applied.
        if (value > (long long)INT_MAX + 1) throw fail();
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) throw fail();
    return static_cast<int>(value);
}

std::string ExtractFileName(const std::string& path) {
    auto cut = path.find_last_of("/\\");
    // A colon ends the folder part only as the drive colon of "C:owl.trv";
    // anywhere else it is part of the name, as Linux file names may hold one.
    const bool driveColon =
        path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    // With no separator, a letter and a colon at the start put the cut after the colon:
    // "C:owl.trv" gives "owl.trv".
    if (cut == std::string::npos && driveColon) cut = 1;
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace platform
