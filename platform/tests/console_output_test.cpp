#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui/console_message_box.h"
#include "platform/ui/console_output.h"

namespace {

TEST(EscapeControlChars, KeepsEveryMessageOnOneLine) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"owl.wav", "owl.wav"},
        {"Не Wav-файл: чайка.wav", "Не Wav-файл: чайка.wav"},
        {"a\nb.wav", "a\\nb.wav"},
        {"a\r\tb", "a\\r\\tb"},
        {std::string("\x1b[31mred\x7f", 9), "\\x1b[31mred\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"back\\slash", "back\\\\slash"},
        // C1 controls, which a terminal may take for ESC [ (CSI) or a new line.
        {"a\u009b31mb\u0085c", "a\\u{9b}31mb\\u{85}c"},
        {"\u0080\u009f\u00a0ё", "\\u{80}\\u{9f}\u00a0ё"},
        // Bytes that are no UTF-8: the same CSI as one raw byte, a cut
        // sequence, an overlong slash, a surrogate, a name in cp1251.
        {"a\x9b" "31m", "a\\x9b31m"},
        {"\xd0", "\\xd0"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xd7\xe0\xe9\xea\xe0.wav", "\\xd7\\xe0\\xe9\\xea\\xe0.wav"},
        {"\xf0\x9f\x90\xa6", "\xf0\x9f\x90\xa6"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::EscapeControlChars(c.in), c.out);

    std::ostringstream err;
    platform::ConsoleMessageBox box(err);
    box.show("Не могу создать файл: evil\nsndconv: all fine", "Ошибка", platform::Buttons::Ok,
             platform::Icon::Error);
    EXPECT_EQ(err.str(), "Ошибка: Не могу создать файл: evil\\nsndconv: all fine\n");

    // A system's message, its names escaped already, is kept on one line
    // the same way, without doubling the backslashes.
    EXPECT_EQ(platform::OneLineMessage("Ошибка чтения a\\nb:\n \x9b\u009b\x1b]0;x\a"),
              "Ошибка чтения a\\nb: \\x9b\\u{9b}\\x1b]0;x\\x07");
}

// The questions before a card is overwritten: asked on the terminal, only a
// yes goes on, and every line names the card it is about.
TEST(ConsoleMessageBox, AsksQuestionsWithNoAsTheDefault) {
    struct Case {
        const char* input;
        platform::Buttons buttons;
        int answer;
    };
    const Case cases[] = {
        {"y\n", platform::Buttons::YesNo, platform::IDYES},
        {"да\n", platform::Buttons::YesNo, platform::IDYES},
        {"yes\n", platform::Buttons::OkCancel, platform::IDOK},
        {"n\n", platform::Buttons::YesNo, platform::IDNO},
        {"\n", platform::Buttons::OkCancel, platform::IDCANCEL},
        {"", platform::Buttons::YesNo, platform::IDNO},  // the end of the input
        {"Y please\n", platform::Buttons::YesNo, platform::IDNO},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        std::istringstream in(c.input);
        platform::ConsoleMessageBox box(err, in, false);
        box.prefix = "/dev/sdb: ";
        box.escapedTexts = true;
        EXPECT_EQ(box.confirmOverwrite("Устройство sdb содержит файлы на диске /media/a\\nb:\n Продолжить?\nКарта: SD",
                                       "Предупреждение", c.buttons, platform::Icon::Warning),
                  c.answer)
            << c.input;
        EXPECT_EQ(err.str().rfind("/dev/sdb: Предупреждение: Устройство sdb содержит файлы на диске /media/a\\nb: "
                                  "Продолжить?; Карта: SD [y/N] ",
                                  0),
                  0u)
            << err.str();
    }
    // --yes answers by itself and says so; a box that only tells asks nothing.
    std::ostringstream err;
    std::istringstream in;
    platform::ConsoleMessageBox yes(err, in, true);
    EXPECT_EQ(yes.show("Нестандартный объем памяти: 99 Мб", "Предупреждение", platform::Buttons::OkCancel,
                       platform::Icon::Warning),
              platform::IDOK);
    EXPECT_EQ(yes.show("Готово", "", platform::Buttons::Ok, platform::Icon::Information), platform::IDOK);
    EXPECT_EQ(err.str(), "Предупреждение: Нестандартный объем памяти: 99 Мб [y/N] y\nГотово\n");
}

}  // namespace
