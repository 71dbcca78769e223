/*
 * Checks that ErrorDisplay::run calls a handler and returns true when it returns and false when it
 * throws. For a throw it shows one error box with an Ok button and the program name as caption,
 * recorded by a ScriptedMessageBox.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/files/text.h"
#include "platform/testing/scripted_message_box.h"
#include "platform/ui/error_display.h"

namespace {

TEST(ErrorDisplay, ShowsTheMessageOfWhatEndedTheHandler) {
    const struct {
        const char* name;
        std::function<void()> handler;
        bool ok;
        const char* shown;  // nullptr: no box
    } cases[] = {
        {"returns", [] {}, true, nullptr},
        {"platform error", [] { platform::StrToInt("x1"); }, false,
         "'x1' is not a valid integer value"},
        {"standard exception", [] { throw std::runtime_error("Cannot open file a.txt"); }, false,
         "Cannot open file a.txt"},
        {"another kind", [] { throw 42; }, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::testing::ScriptedMessageBox box;
        platform::ErrorDisplay display(box, "sndconv");
        // run returns false for any throw, even a plain int, which still gets a box but with empty
        // text.
        EXPECT_EQ(display.run(c.handler), c.ok);
        // A handler that returned must show no box at all.
        if (!c.shown) {
            EXPECT_TRUE(box.shown.empty());
            continue;
        }
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].text, c.shown);
        EXPECT_EQ(box.shown[0].caption, "sndconv");
        EXPECT_EQ(box.shown[0].buttons, platform::Buttons::Ok);
        EXPECT_EQ(box.shown[0].icon, platform::Icon::Error);
    }
}

}  // namespace
