#include "platform/ui/console_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace platform {

std::string EscapeControlChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string OneLineMessage(std::string_view message) {
    std::string text(message);
    for (std::size_t p; (p = text.find("\n ")) != std::string::npos;) text.replace(p, 2, " ");
    for (std::size_t p; (p = text.find('\n')) != std::string::npos;) text.replace(p, 1, "; ");
    std::string out;
    for (const char c : text) {
        if ((unsigned char)c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", (unsigned char)c);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

int FinishStdout(int exitCode, const char* program) {
    std::cout.flush();
    const bool streamFailed = std::cout.fail();
    errno = 0;
    const bool flushFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
    int err = errno;
    const bool closeFailed = std::fclose(stdout) != 0;
    if (closeFailed && err == 0) err = errno;
    if (!streamFailed && !flushFailed && !closeFailed) return exitCode;
    std::fprintf(stderr, "%s: ошибка записи в стандартный вывод%s%s\n", program,
                 err ? ": " : "", err ? std::strerror(err) : "");
    return 1;
}

}  // namespace platform
