#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/files/text.h"
#include "platform/tests/test_application.h"

namespace {

// An object whose event handler does whatever the test asks.
class Receiver : public QObject {
public:
    std::function<void()> onEvent;
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        onEvent();
        ++handled;
        return true;
    }
};

using platform::testing::testApplication;
platform::testing::ScriptedMessageBox& box() { return platform::testing::applicationBox(); }

TEST(Application, ShowsAnEscapedExceptionAndGoesOn) {
    const struct {
        const char* name;
        std::function<void()> raise;
        const char* shown;
    } cases[] = {
        {"integer conversion", [] { platform::StrToInt("abc"); }, "'abc' is not a valid integer value"},
        {"standard exception", [] { throw std::runtime_error("Cannot open file x"); }, "Cannot open file x"},
        {"another kind", [] { throw 7; }, ""},
    };
    testApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box().shown.clear();
        Receiver r;
        r.onEvent = c.raise;
        QEvent first(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&r, &first));
        ASSERT_EQ(box().shown.size(), 1u);
        EXPECT_EQ(box().shown[0].text, c.shown);
        // Before the program gives its title: never its file name.
        EXPECT_EQ(box().shown[0].caption, "Ошибка");
        EXPECT_EQ(box().shown[0].icon, platform::Icon::Error);

        // The next event is handled as usual.
        r.onEvent = [] {};
        QEvent second(QEvent::User);
        EXPECT_TRUE(QCoreApplication::sendEvent(&r, &second));
        EXPECT_EQ(r.handled, 1);
        EXPECT_EQ(box().shown.size(), 1u);
    }
}

// The program gives its title once the application object exists; an error
// box shown afterwards carries that title, never the program's file name,
// and so does any window shown without a title of its own.
TEST(Application, ErrorBoxesAndUntitledWindowsCarryTheProgramsTitle) {
    platform::Application& app = testApplication();
    app.setTitle("Заливка звукоимитатора");
    QCoreApplication::setApplicationName(QStringLiteral("sndload"));
    box().shown.clear();
    Receiver r;
    r.onEvent = [] { throw std::runtime_error("Нет места"); };
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&r, &e);
    ASSERT_EQ(box().shown.size(), 1u);
    EXPECT_EQ(box().shown[0].caption, "Заливка звукоимитатора");

    QDialog untitled;
    untitled.show();
    EXPECT_EQ(untitled.windowTitle(), QString::fromUtf8("Заливка звукоимитатора"));
    QDialog titled;
    titled.setWindowTitle(QString::fromUtf8("Открыть список"));
    titled.show();
    EXPECT_EQ(titled.windowTitle(), QString::fromUtf8("Открыть список"));
    // A tool tip or a menu is no window with a title bar.
    QWidget popup(nullptr, Qt::Popup);
    popup.show();
    EXPECT_TRUE(popup.windowTitle().isEmpty());
}

}  // namespace
