// Names read back from the menu items this loader draws.
#include <gtest/gtest.h>

#include <array>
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

}  // namespace
}  // namespace loader::image
