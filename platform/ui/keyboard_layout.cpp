/*
 * Maps between the two characters each key of a Russian keyboard carries by a linear search of one
 * table of 33 key pairs. Both lookups lower the argument first, so either case finds its key, and
 * both answer 0 when no pair matches.
 */
#include "platform/ui/keyboard_layout.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// Row by row, as the keys stand: ЙЦУКЕН over QWERTY.
constexpr std::array<std::pair<char16_t, char16_t>, 33> kKeys = {{
    {u'ё', u'`'},
    {u'й', u'q'}, {u'ц', u'w'}, {u'у', u'e'}, {u'к', u'r'}, {u'е', u't'}, {u'н', u'y'},
    {u'г', u'u'}, {u'ш', u'i'}, {u'щ', u'o'}, {u'з', u'p'}, {u'х', u'['}, {u'ъ', u']'},
    {u'ф', u'a'}, {u'ы', u's'}, {u'в', u'd'}, {u'а', u'f'}, {u'п', u'g'}, {u'р', u'h'},
    {u'о', u'j'}, {u'л', u'k'}, {u'д', u'l'}, {u'ж', u';'}, {u'э', u'\''},
    {u'я', u'z'}, {u'ч', u'x'}, {u'с', u'c'}, {u'м', u'v'}, {u'и', u'b'}, {u'т', u'n'},
    {u'ь', u'm'}, {u'б', u','}, {u'ю', u'.'},
}};

char16_t lowerRussian(char16_t c) {
    // А to Я form one unbroken run of code points, so a fixed offset lowers them; Ё lies outside
    // that run and needs its own case.
    if (c >= u'А' && c <= u'Я') return char16_t(c + (u'а' - u'А'));
    if (c == u'Ё') return u'ё';
    return c;
}

char16_t lowerLatin(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

}  // namespace

char16_t LatinTwin(char16_t russian) {
    const char16_t c = lowerRussian(russian);
    for (const auto& [ru, latin] : kKeys)
        if (ru == c) return latin;
    return 0;
}

char16_t RussianTwin(char16_t latin) {
    const char16_t c = lowerLatin(latin);
    for (const auto& [ru, lat] : kKeys)
        if (lat == c) return ru;
    return 0;
}

}  // namespace platform
