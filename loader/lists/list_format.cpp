/*
 * Turns the bytes of a voice list into entries, and builds the paths and text a list holds.
 * ParseListText checks the size of the whole text and of each line, then opens the bytes as an
 * in-memory stream and calls ReadListLine until it gives nullopt. ReadListLine reads chunks with
 * readChunk, trims them, and converts a line that isValidUtf8 rejects through cp1251ToUtf8. The
 * path functions work on strings only, lexically, and touch no file.
 */
#include "loader/lists/list_format.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

namespace loader {

namespace {

// A line is read the way the device's original tool read it: at most this many
// bytes at a time, so an overlong line comes back as several entries.
constexpr int kListReadChunk = 1022;

// Windows-1251, bytes 0x80..0xFF. 0x98 has no character and becomes U+FFFD.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Lead bytes C2..DF, E0..EF and F0..F4 start sequences of two, three and four bytes; C0, C1,
// F5..FF and stray continuation bytes fail at once.
bool isValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end fails: for a lone C3 as the last byte, i + 1 equals the
        // size.
        if (i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are not text.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Three bytes at most are enough here, since every code point cp1251ToUtf8 passes in is below
// 0x10000.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp1251ToUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size() * 2);
    // Bytes 0xC0..0xFF are 64 letters in consecutive Unicode order, so 0xC0 gives U+0410 and 0xFF
    // gives U+044F; only 0x80..0xBF need the table.
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else if (c >= 0xC0) appendUtf8(out, 0x0410 + (c - 0xC0));
        else appendUtf8(out, kCp1251High[c - 0x80]);
    }
    return out;
}

// One chunk as fgets would give it: up to the line feed (kept) or the chunk size.
std::optional<std::string> readChunk(std::FILE* file) {
    std::string chunk;
    // The loop stops after kListReadChunk bytes even mid-line, so the rest of that line comes back
    // from the next call as a chunk of its own.
    while (static_cast<int>(chunk.size()) < kListReadChunk) {
        const int c = std::fgetc(file);
        if (c == EOF) break;
        chunk += static_cast<char>(c);
        if (c == '\n') break;
    }
    if (chunk.empty()) return std::nullopt;
    return chunk;
}

}  // namespace

std::optional<std::string> ReadListLine(std::FILE* file) {
    if (!file) return std::nullopt;
    // Only a stream read from its very start can have its byte-order mark dropped; a caller that
    // has already read part of the file gets no stripping.
    bool atStart = std::ftell(file) == 0;
    while (auto chunk = readChunk(file)) {
        std::size_t start = 0;
        // Editors on Windows often save UTF-8 with a byte-order mark; it is
        // not part of the first voice's name.
        if (atStart && chunk->compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
        atStart = false;
        while (start < chunk->size()) {
            const auto c = static_cast<unsigned char>((*chunk)[start]);
            // Bytes 1..32 (space, tab, CR, LF) are skipped; a NUL is not, so it then ends the
            // entry at once and gives an empty piece.
            if (c < 1 || c > 32) break;
            ++start;
        }
        std::size_t end = start;
        while (end < chunk->size() && static_cast<unsigned char>((*chunk)[end]) >= 32) ++end;
        // A chunk with nothing left, such as a blank line or the CR LF tail of an overlong line,
        // is passed over and the next chunk is read.
        if (end == start) continue;
        std::string entry = chunk->substr(start, end - start);
        if (!isValidUtf8(entry)) entry = cp1251ToUtf8(entry);
        return entry;
    }
    return std::nullopt;
}

std::string ResolvePath(const std::string& folder, const std::string& path) {
    const std::filesystem::path p(path);
    // An empty folder or an absolute path gives path as given, not normalised; otherwise folder
    // "/lists" with "../v/a.trv" gives "/v/a.trv".
    if (p.is_absolute() || folder.empty()) return path;
    return (std::filesystem::path(folder) / p).lexically_normal().string();
}

std::string ListFolder(const std::string& listPath, const std::string& startFolder) {
    const std::filesystem::path list(ResolvePath(startFolder, listPath));
    return list.lexically_normal().parent_path().string();
}

std::string ListEntryFor(const std::string& listFolder, const std::string& voicePath) {
    namespace fs = std::filesystem;
    const fs::path voice = fs::path(voicePath).lexically_normal();
    const fs::path relative = voice.lexically_relative(fs::path(listFolder).lexically_normal());
    // An empty result (no lexical relation) or one that climbs out keeps voicePath as given: from
    // "/home/u/sets", "/home/u/sets/v/a.trv" gives "v/a.trv", but "/home/u/b.trv" stays whole.
    if (relative.empty() || *relative.begin() == "..") return voicePath;
    return relative.string();
}

std::string ListText(const std::string& listFolder, const std::vector<std::string>& voicePaths) {
    std::string text;
    // Every entry ends with CR LF, the last one too; no voices give an empty text.
    for (const std::string& path : voicePaths) text += ListEntryFor(listFolder, path) + "\r\n";
    return text;
}

ListReadStatus ParseListText(std::string_view bytes, const std::string& listName,
                             std::vector<std::string>* entries, std::string* error) {
    entries->clear();
    if (bytes.size() > kMaxListBytes) {
        *error = "Список " + listName + " слишком велик (больше 16 МиБ)";
        return ListReadStatus::Refused;
    }
    std::size_t lineStart = 0;
    // The pass runs up to i == size, so the last line counts even without a final line feed; a CR
    // before the feed is not counted, so 4096 bytes plus CR LF pass.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n') continue;
        std::size_t end = i;
        if (end > lineStart && bytes[end - 1] == '\r') --end;
        if (end - lineStart > kMaxListLineBytes) {
            *error = "Список " + listName + ": строка длиннее 4096 байт";
            return ListReadStatus::Refused;
        }
        lineStart = i + 1;
    }
    if (bytes.empty()) return ListReadStatus::Ok;
    // fmemopen needs a writable buffer, which the string_view does not give; copy is declared
    // before file, so it outlives the stream.
    std::string copy(bytes);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fmemopen(copy.data(), copy.size(), "rb"),
                                                         std::fclose);
    if (!file) {
        *error = "Не удалось открыть список " + listName;
        return ListReadStatus::Unreadable;
    }
    while (auto entry = ReadListLine(file.get())) entries->push_back(std::move(*entry));
    return ListReadStatus::Ok;
}

}  // namespace loader
