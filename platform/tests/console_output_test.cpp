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
    };
    for (const Case& c : cases) EXPECT_EQ(platform::EscapeControlChars(c.in), c.out);

    std::ostringstream err;
    platform::ConsoleMessageBox box(err);
    box.show("Не могу создать файл: evil\nsndconv: all fine", "Ошибка", platform::Buttons::Ok,
             platform::Icon::Error);
    EXPECT_EQ(err.str(), "Ошибка: Не могу создать файл: evil\\nsndconv: all fine\n");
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
