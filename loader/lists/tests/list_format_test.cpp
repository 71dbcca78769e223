/*
 * Checks ReadListLine on stream contents: each case is written to a temporary file, read back
 * entry by entry until nullopt, and compared with the expected entries.
 */
#include "loader/lists/list_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> readAll(const std::string& content) {
    std::FILE* f = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), f);
    // Rewinding leaves the stream at position 0, which is what lets ReadListLine drop a byte-order
    // mark.
    std::rewind(f);
    std::vector<std::string> entries;
    while (auto e = loader::ReadListLine(f)) entries.push_back(*e);
    std::fclose(f);
    return entries;
}

TEST(ReadListLine, EntriesFromLines) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> expected;
    };
    // A tab and a NUL are below 32 and end the entry; a space is 32, so only leading spaces are
    // dropped and trailing ones stay.
    const std::vector<Case> cases = {
        {"crlf lines", "a.trv\r\nb.trv\r\n", {"a.trv", "b.trv"}},
        {"leading spaces and tab", "  \tvoice.trv\r\n", {"voice.trv"}},
        {"tab starts a comment", "voice.trv\tthe gull\n", {"voice.trv"}},
        {"inner and trailing spaces stay", "my voice.trv  \n", {"my voice.trv  "}},
        {"blank lines skipped", "\r\n   \n\t\r\nx.trv", {"x.trv"}},
        {"empty file", "", {}},
        {"full path used unchanged", "/home/u/v/a.trv\n", {"/home/u/v/a.trv"}},
        {"utf-8 kept", "чайка.trv\n", {"чайка.trv"}},
        {"cp1251 converted", "\xf7\xe0\xe9\xea\xe0.trv\r\n", {"чайка.trv"}},
        {"cp1251 yo and capital", "\xa8\xc0.trv\n", {"ЁА.trv"}},
        {"nul byte ends the entry", std::string("ab\0cd\n", 6), {"ab"}},
        {"byte-order mark dropped", "\xEF\xBB\xBF" "a.trv\r\nb.trv\r\n", {"a.trv", "b.trv"}},
    };
    for (const auto& c : cases) EXPECT_EQ(readAll(c.content), c.expected) << c.name;
}

TEST(ReadListLine, LongLineComesInPiecesOf1022Bytes) {
    // 1032 bytes and CR LF: the first chunk is 1022 bytes, the second is ten bytes plus CR LF,
    // whose CR ends the second entry.
    const std::string line(1022 + 10, 'a');
    const auto entries = readAll(line + "\r\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].size(), 1022u);
    EXPECT_EQ(entries[1], std::string(10, 'a'));
}

TEST(ReadListLine, NoFileGivesNothing) { EXPECT_FALSE(loader::ReadListLine(nullptr)); }

}  // namespace
