#pragma once
// The two layouts of a Russian keyboard: every key of the standard ЙЦУКЕН
// layout carries a Latin character of QWERTY as well. The windows' mnemonics
// are Russian letters ("&Добавить", Alt+Д); a user whose active layout is the
// Latin one presses the same key and the system reports its Latin character
// (Alt+L). No Qt here: the table is plain text both ways.

namespace platform {

// The QWERTY character on the key that carries this Russian letter (either
// case; the answer is lower case): u'д' → u'l', u'Ж' → u';'. 0 for any other
// character.
char16_t LatinTwin(char16_t russian);

// The Russian letter (lower case) on the key that carries this QWERTY
// character (either case): u'L' → u'д', u'[' → u'х'. 0 for a character no
// Russian letter shares a key with.
char16_t RussianTwin(char16_t latin);

}  // namespace platform
