#pragma once
// The user's locale for one test: LANG as given, LC_ALL and LC_MESSAGES
// unset (the suite itself runs under LC_ALL=C.UTF-8, see cmake/Testing.cmake),
// everything as it was afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace platform::testing {

class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const char* lang) {
        for (Saved& s : saved_) {
            if (const char* v = std::getenv(s.name)) s.value = v;
            ::unsetenv(s.name);
        }
        ::setenv("LANG", lang, 1);
    }
    ~LocaleEnvironment() {
        for (const Saved& s : saved_) {
            if (s.value) ::setenv(s.name, s.value->c_str(), 1);
            else ::unsetenv(s.name);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved_[3] = {{"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
};

// How much of a text's letters are Cyrillic, from 0 to 1 (UTF-8 bytes: a
// Cyrillic letter starts with 0xD0 or 0xD1).
inline double CyrillicShare(const std::string& text) {
    double cyrillic = 0, latin = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0xD0 || b == 0xD1) ++cyrillic;
        else if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ++latin;
    }
    return cyrillic + latin == 0 ? 0 : cyrillic / (cyrillic + latin);
}

}  // namespace platform::testing
