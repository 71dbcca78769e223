// Names read back from the menu items this loader draws.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>
#include <string>

#include "loader/image/card_layout.h"
#include "loader/image/pictures/name_reading.h"
#include "loader/image/pictures/screen_graphics.h"

namespace loader::image {
namespace {

using Item = std::array<uint8_t, BlockSize>;

Item drawn(int number, const std::string& name, bool framed) {
    Item item{};
    RenderNameLabel(item.data(), number, name, framed);
    return item;
}

// What reading gives back draws the very same item, in both frames; where
// the whole name shows, it is the name itself: both alphabets, digits and
// signs, the line after "#", an empty name, names cut at the right edge.
TEST(ReadNameLabel, ReadsBackWhatTheLoaderDrew) {
    struct Case {
        int number;
        std::string name;
        std::string read;  // when not the name: what shows of it, cut at the edge
    };
    const Case cases[] = {
        {1, "Утка", ""},
        {12, "Owl", ""},
        {3, "Сова", ""},
        {4, "Глухарь", ""},
        {5, "Рябчик.осень", "Рябчик.оо"},  // what shows of "с" is what "о" shows
        {6, "a#b#c", ""},
        {9, "Лось]x", "Лось]х"},
        {10, "", ""},
        {11, "2024 v3", ""},
        {11, "2024", ""},
        {21, "12:30 №5", ""},
        {250, "Щ", ""},
        {9, "Ёж, ель!", ""},
        {13, "Mix Утка", ""},
        {14, "#второй", ""},
        {2, "Вальд#хорканье", ""},
        {7, "Утка кряква", "Утка крякв"},
        {15, "WWWWWWWWWWWWWWWWWWWWWWWW", "WWWWW"},
        {16, "Очень длинное имя", "Очень д"},
        {17, "Первая#Очень длинная вторая строка", "Первая#Очень дли"},
    };
    for (const Case& c : cases) {
        const Item both[] = {drawn(c.number, c.name, false), drawn(c.number, c.name, true)};
        const auto voice = ReadVoiceName(both[0].data(), both[1].data(), BlockSize, c.number);
        ASSERT_TRUE(voice) << c.name;
        EXPECT_EQ(drawn(c.number, *voice, false), both[0]) << c.name;
        EXPECT_EQ(drawn(c.number, *voice, true), both[1]) << c.name;
        for (const bool framed : {false, true}) {
            SCOPED_TRACE(std::to_string(c.number) + "." + c.name + (framed ? " framed" : ""));
            const Item item = drawn(c.number, c.name, framed);
            const auto read = ReadNameLabel(item.data(), item.size(), c.number, framed);
            ASSERT_TRUE(read);
            if (c.read.empty()) EXPECT_EQ(*read, c.name);
            else EXPECT_EQ(read->substr(0, c.read.size()), c.read);
            EXPECT_EQ(drawn(c.number, *read, framed), item);
        }
    }
}

// Pictures no name of this number draws give none: another number, a
// stray pixel, a picture of another size, bytes cut short, all lit.
TEST(ReadNameLabel, PicturesNoNameDrawsGiveNone) {
    const Item owl = drawn(4, "Сова", false);
    struct Case {
        const char* what;
        Item picture;
        std::size_t size;
        int number;
    };
    std::vector<Case> cases;
    cases.push_back({"another number", owl, owl.size(), 5});
    Item stray = owl;
    stray[40] ^= 0x10;
    cases.push_back({"a stray pixel", stray, stray.size(), 4});
    Item wide = owl;
    wide[0] = 72;
    cases.push_back({"another size", wide, wide.size(), 4});
    cases.push_back({"cut short", owl, 257, 4});
    Item lit{};
    lit.fill(0xFF);
    lit[0] = 64;
    lit[1] = 32;
    cases.push_back({"all lit", lit, lit.size(), 4});
    for (const Case& c : cases) {
        EXPECT_EQ(ReadNameLabel(c.picture.data(), c.size, c.number, false), std::nullopt) << c.what;
        EXPECT_EQ(ReadVoiceName(c.picture.data(), drawn(4, "Сова", true).data(), c.size, c.number), std::nullopt)
            << c.what;
    }
    EXPECT_EQ(ReadNameLabel(owl.data(), owl.size(), 4, false), "Сова");
}

}  // namespace
}  // namespace loader::image
