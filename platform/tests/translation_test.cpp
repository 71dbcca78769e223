// Which language the user reads, and the programs' own translation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/locale_environment.h"
#include "platform/translations/translation.h"

namespace {

using platform::testing::LocaleEnvironment;

TEST(Translation, RussianWhereTheFirstLocaleVariableSetSaysSo) {
    const struct {
        const char* lang;
        const char* messages;  // LC_MESSAGES, null for unset
        const char* all;       // LC_ALL
        bool russian;
    } cases[] = {
        {"ru_RU.UTF-8", nullptr, nullptr, true},
        {"ru_UA.UTF-8", nullptr, nullptr, true},
        {"ru", nullptr, nullptr, true},
        {"ru_RU@latin", nullptr, nullptr, true},
        {"C", nullptr, nullptr, false},
        {"en_US.UTF-8", nullptr, nullptr, false},
        {"rue_UA", nullptr, nullptr, false},  // Rusyn
        {"", nullptr, nullptr, false},
        {"en_US.UTF-8", "ru_RU.UTF-8", nullptr, true},
        {"ru_RU.UTF-8", "C", nullptr, false},
        {"ru_RU.UTF-8", "", nullptr, true},  // set but empty: the next one decides
        {"en_US.UTF-8", "en_US.UTF-8", "ru_RU.UTF-8", true},
        {"ru_RU.UTF-8", "ru_RU.UTF-8", "C.UTF-8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " / " + (c.messages ? c.messages : "-") + " / " + (c.all ? c.all : "-"));
        LocaleEnvironment locale(c.lang);
        if (c.messages) ::setenv("LC_MESSAGES", c.messages, 1);
        if (c.all) ::setenv("LC_ALL", c.all, 1);
        EXPECT_EQ(platform::RussianLocale(), c.russian);
    }
}

// The compiled translation is inside the program, with no application
// object and no file beside it.
TEST(Translation, TextsInTheUsersLanguage) {
    {
        LocaleEnvironment ru("ru_RU.UTF-8");
        EXPECT_EQ(platform::Translate("sndload", "print the version"), "показать версию");
        EXPECT_EQ(platform::Translate("QCommandLineParser", "Options:"), "Параметры:");
        // A text the translation does not know stays as it is.
        EXPECT_EQ(platform::Translate("sndload", "no such text"), "no such text");
    }
    LocaleEnvironment c("C");
    EXPECT_EQ(platform::Translate("sndload", "print the version"), "print the version");
}

}  // namespace
