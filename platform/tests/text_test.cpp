/*
 * Checks two text helpers of the platform files code. StrToInt must return the value of a decimal
 * or hexadecimal integer, and otherwise throw platform::Error with a message that quotes the
 * input. ExtractFileName must return what follows the last separator, whichever of the two kinds
 * it is.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/files/text.h"

namespace {

TEST(StrToInt, ParsesOrRaisesTheIntegerError) {
    struct Case {
        const char* text;
        std::optional<int> value;  // nullopt: the conversion must raise
    };
    // Accepted are a sign, leading spaces, the $ and 0x hex prefixes, and both int limits. Refused
    // are a trailing space, a fraction, a bare prefix, and anything one past either limit or
    // longer than 32 bits in hex.
    const Case cases[] = {
        {"127", 127},
        {"20", 20},
        {"-5", -5},
        {"+5", 5},
        {"  42", 42},
        {"0", 0},
        {"$1F", 31},
        {"0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1 ", std::nullopt},
        {"1.5", std::nullopt},
        {"$", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value) {
            EXPECT_EQ(platform::StrToInt(c.text), *c.value);
            continue;
        }
        // A case expected to fail must throw, and with exactly this message, the input in single
        // quotes.
        try {
            platform::StrToInt(c.text);
            ADD_FAILURE() << "no error raised";
        } catch (const platform::Error& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

TEST(ExtractFileName, TakesTheTextAfterTheLastSeparatorOrDriveColon) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\rec\\owl.wav", "owl.wav"},
        {"/home/user/rec/owl.wav", "owl.wav"},
        {"C:owl.wav", "owl.wav"},
        {"rec/sub\\owl.take2.wav", "owl.take2.wav"},
        {"owl", "owl"},
        {"/home/user/rec/", ""},
        {"", ""},
        {"/home/user/Сова.wav", "Сова.wav"},
        // A colon inside a name is no drive colon.
        {"/home/user/Гром 12:30.wav", "Гром 12:30.wav"},
        {"/rec/take:2/owl.wav", "owl.wav"},
        {"take:2.wav", "take:2.wav"},
    };
    // Slash and backslash both separate. A colon separates only in the drive form shown by
    // C:owl.wav; colons inside folder or file names stay part of the name.
    for (const auto& c : cases) EXPECT_EQ(platform::ExtractFileName(c.path), c.name) << c.path;
}

}  // namespace
