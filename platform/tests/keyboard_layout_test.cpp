#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ui/keyboard_layout.h"

namespace {

// The keys of the mnemonics the windows use, and the edges of the table:
// letters of either case, the letters whose key carries punctuation in the
// Latin layout, and characters no key shares.
TEST(KeyboardLayout, RussianLettersAndTheLatinCharactersOnTheirKeys) {
    struct Case {
        char16_t russian;
        char16_t latin;
    };
    const Case pairs[] = {
        {u'д', u'l'}, {u'Д', u'l'}, {u'у', u'e'}, {u'ф', u'a'}, {u'п', u'g'}, {u'с', u'c'},
        {u'з', u'p'}, {u'л', u'k'}, {u'о', u'j'}, {u'а', u'f'}, {u'в', u'd'}, {u'й', u'q'},
        {u'я', u'z'}, {u'ё', u'`'}, {u'Ё', u'`'}, {u'х', u'['}, {u'ъ', u']'}, {u'ж', u';'},
        {u'э', u'\''}, {u'б', u','}, {u'Б', u','}, {u'ю', u'.'}, {u'ь', u'm'}, {u'Я', u'z'},
    };
    for (const auto& c : pairs) {
        SCOPED_TRACE(std::to_string(int(c.russian)));
        EXPECT_EQ(platform::LatinTwin(c.russian), c.latin);
        const char16_t lower = c.russian == u'Ё' ? u'ё' : (c.russian < u'а' ? char16_t(c.russian + 32) : c.russian);
        EXPECT_EQ(platform::RussianTwin(c.latin), lower);
        if (c.latin >= u'a' && c.latin <= u'z') EXPECT_EQ(platform::RussianTwin(char16_t(c.latin - 32)), lower);
    }
    for (const char16_t none : {u'8', u'6', u'&', u' ', u'é', u'ї', u'Ω', char16_t(0)}) {
        EXPECT_EQ(platform::LatinTwin(none), 0) << int(none);
        EXPECT_EQ(platform::RussianTwin(none), 0) << int(none);
    }
}

// Every one of the 33 letters has its own key and comes back from it: two
// letters on one key would give two mnemonics one Latin twin.
TEST(KeyboardLayout, EveryRussianLetterHasAKeyOfItsOwn) {
    std::set<char16_t> keys;
    const std::u16string alphabet = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
    for (const char16_t letter : alphabet) {
        const char16_t latin = platform::LatinTwin(letter);
        ASSERT_NE(latin, 0) << int(letter);
        EXPECT_TRUE(keys.insert(latin).second) << int(letter);
        EXPECT_EQ(platform::RussianTwin(latin), letter);
    }
    EXPECT_EQ(keys.size(), 33u);
}

}  // namespace
