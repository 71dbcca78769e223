/*
 * Tests three helpers for file dialogs: turning a classic "description|patterns|..." filter string
 * into Qt name filters, choosing the folder a dialog starts in, and adding a default extension.
 */
#include <gtest/gtest.h>

#include "platform/files/file_filter.h"

namespace {

using Filters = std::vector<std::string>;

// Patterns split on ';' with spaces trimmed, '*.*' becomes '*', an empty pattern list means '*', a
// trailing description without patterns is dropped, and an empty string gives no filters.
TEST(QtNameFilters, ConvertsClassicFilters) {
    const struct {
        const char* classic;
        Filters qt;
    } cases[] = {
        {"wav|*.wav", {"wav (*.wav)"}},
        {"Звуки|*.trv;*.TRV|Все файлы|*.*", {"Звуки (*.trv *.TRV)", "Все файлы (*)"}},
        {"Образы|*.bix; *.bie ;*.bin", {"Образы (*.bix *.bie *.bin)"}},
        {"Любые|", {"Любые (*)"}},
        {"Списки|*.txt|лишнее", {"Списки (*.txt)"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::QtNameFilters(c.classic), c.qt) << c.classic;
}

// Empty and drive-letter paths fall back to the given home; any other path, a relative one too, is
// kept as it is.
TEST(DialogStartFolder, DrivePathsAndEmptyMeanHome) {
    const struct {
        const char* initial;
        const char* folder;
    } cases[] = {
        {"", "/home/u"},
        {"C:\\", "/home/u"},
        {"d:\\sounds", "/home/u"},
        {"/srv/sounds", "/srv/sounds"},
        {"sounds", "sounds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::DialogStartFolder(c.initial, "/home/u"), c.folder) << c.initial;
}

// Only the last name is looked at, so the dot in "v1.0" does not count; an empty extension or an
// empty name changes nothing.
TEST(WithDefaultExtension, AppendsOnlyWhenTheNameHasNone) {
    const struct {
        const char* name;
        const char* ext;
        const char* result;
    } cases[] = {
        {"/tmp/card", "bix", "/tmp/card.bix"},
        {"/tmp/card.bin", "bix", "/tmp/card.bin"},
        {"/tmp/v1.0/card", "bix", "/tmp/v1.0/card.bix"},
        {"/tmp/card", "", "/tmp/card"},
        {"", "bix", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::WithDefaultExtension(c.name, c.ext), c.result) << c.name;
}

}  // namespace
