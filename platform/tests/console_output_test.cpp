#include <gtest/gtest.h>

#include <sstream>

#include "platform/console_message_box.h"
#include "platform/console_output.h"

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

}  // namespace
