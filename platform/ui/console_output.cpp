#include "platform/ui/console_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace platform {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByte(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// The length of the well-formed UTF-8 sequence at the start of text, and
// its code point; 0 when the first byte starts none (a stray continuation
// byte, an overlong form, a surrogate, a cut sequence).
std::size_t Utf8Sequence(std::string_view text, char32_t* code) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    std::size_t length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, *code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, *code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, *code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        *code = (*code << 6) | (b(i) & 0x3F);
    }
    if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
    return length;
}

// Every control character of the text, C0, DEL and C1 (U+0080 to U+009F,
// which some terminals obey like ESC [), and every byte that is no part of
// well-formed UTF-8 written out readably; the rest as it is.
std::string Escape(std::string_view text, bool ownBreaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            char32_t code = 0;
            const std::size_t n = Utf8Sequence(text.substr(i), &code);
            if (n == 0) {
                AppendByte(out, c);
                ++i;
            } else if (code <= 0x9F) {
                out += "\\u{";
                out += kHex[code >> 4];
                out += kHex[code & 15];
                out += '}';
                i += n;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        ++i;
        if (ownBreaks) {
            switch (c) {
                case '\n': out += "\\n"; continue;
                case '\r': out += "\\r"; continue;
                case '\t': out += "\\t"; continue;
                case '\\': out += "\\\\"; continue;
                default: break;
            }
        }
        if (c < 0x20 || c == 0x7F)
            AppendByte(out, c);
        else
            out += char(c);
    }
    return out;
}

}  // namespace

std::string EscapeControlChars(std::string_view text) { return Escape(text, true); }

std::string OneLineMessage(std::string_view message) {
    std::string text(message);
    for (std::size_t p; (p = text.find("\n ")) != std::string::npos;) text.replace(p, 2, " ");
    for (std::size_t p; (p = text.find('\n')) != std::string::npos;) text.replace(p, 1, "; ");
    return Escape(text, false);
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
