#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/tests/test_application.h"
#include "platform/ui/qt_message_box.h"
#include "platform/ui/window_screen.h"

namespace {

// Screens as the users have them: the loader (775 × 677 and a frame) at its
// place (220, 106), the converter (361 × 225) at (192, 107).
TEST(WindowPlace, KeepsThePlaceWhereItFitsCentresWhereOnlyThePlaceDoesNot) {
    const QSize loader(775 + 8, 677 + 34), debugLoader(775 + 8, 833 + 34), converter(361 + 8, 225 + 34);
    const struct {
        const char* screen;
        QRect area;
        QPoint place;
        QSize size;
        QPoint expected;
    } cases[] = {
        {"1920×1080 at 1×", {0, 0, 1920, 1040}, {220, 106}, loader, {220, 106}},
        {"3840×2160 at 2×", {0, 0, 1920, 1080}, {220, 106}, loader, {220, 106}},
        {"1920×1080 at 1.5×, the loader", {0, 0, 1280, 720}, {220, 106}, loader, {248, 4}},
        {"1920×1080 at 1.5×, the converter", {0, 0, 1280, 720}, {192, 107}, converter, {192, 107}},
        {"a panel on top", {0, 40, 1920, 1040}, {220, 106}, loader, {220, 106}},
        {"a panel on top, 1.5×: taller than the area", {0, 27, 1280, 693}, {220, 106}, loader, {0, 27}},
        {"a panel on the left", {64, 0, 1216, 720}, {40, 50}, converter, {487, 230}},
        {"larger than the area", {0, 0, 1280, 720}, {220, 106}, debugLoader, {0, 0}},
        {"larger than an area that does not start at 0", {10, 30, 800, 600}, {220, 106}, loader, {10, 30}},
        {"a second screen to the right", {1920, 0, 1280, 1024}, {220, 106}, loader, {2168, 156}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const QPoint at = platform::WindowPlace(c.area, c.place, c.size);
        EXPECT_EQ(at, c.expected);
        if (c.size.width() <= c.area.width() && c.size.height() <= c.area.height()) {
            EXPECT_TRUE(c.area.contains(QRect(at, c.size)));
        }
    }
}

// Pixel pictures are enlarged pixel for pixel: no colour appears that the
// picture does not have, and each pixel becomes a square block.
TEST(PixelPicture, EnlargedWithoutSmoothing) {
    platform::testing::testApplication();
    QImage checker(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) checker.setPixel(x, y, (x + y) % 2 ? qRgb(192, 255, 0) : qRgb(0, 0, 0));
    for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap pixmap = platform::PixelPicture(checker, checker.size(), ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), checker.size());
        const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.size(), (checker.size() * ratio));
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb c = shown.pixel(x, y);
                EXPECT_TRUE(c == qRgb(192, 255, 0) || c == qRgb(0, 0, 0)) << x << "," << y;
            }
        if (ratio == 2.0) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x) EXPECT_EQ(shown.pixel(x, y), checker.pixel(x / 2, y / 2));
        }
    }
}

struct SeenBox {
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
    bool modal = false;
    QString title;
    int width = 0;
};

SeenBox showAndLook(platform::QtMessageBox& box, const std::string& caption) {
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        seen.parent = shown->parentWidget();
        seen.transientParent = shown->windowHandle() ? shown->windowHandle()->transientParent() : nullptr;
        seen.modal = shown->isModal();
        seen.title = shown->windowTitle();
        seen.width = shown->width();
        shown->reject();
    });
    box.show("Готово", caption, platform::Buttons::Ok, platform::Icon::Information);
    return seen;
}

// A box belongs to its window, whether that window is active or not (a
// message at start-up, a compositor that gives the focus later): a modal
// child with the window as its transient parent, kept above it.
TEST(QtMessageBox, IsAModalChildOfItsWindow) {
    platform::testing::testApplication();
    QWidget window;
    window.resize(300, 200);
    window.show();
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "owner given" : "the visible main window");
        platform::QtMessageBox box;
        if (given) box.setOwner(&window);
        const SeenBox seen = showAndLook(box, "Ошибка");
        EXPECT_EQ(seen.parent, &window);
        EXPECT_EQ(seen.transientParent, window.windowHandle());
        EXPECT_TRUE(seen.modal);
    }
}

// A box without a caption (the "Готово" after a card write) shows a title
// all the same, the program's, and is wide enough for it.
TEST(QtMessageBox, EmptyCaptionShowsThePrograms) {
    platform::testing::testApplication();
    platform::QtMessageBox box;
    box.setEmptyCaptionTitle("Заливка звукоимитатора");
    const SeenBox seen = showAndLook(box, "");
    EXPECT_EQ(seen.title, QString::fromUtf8("Заливка звукоимитатора"));
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GE(seen.width, title.horizontalAdvance(seen.title) + 100);

    // Without a title given: the window's own, never the program's file name.
    QWidget window;
    window.setWindowTitle(QString::fromUtf8("Конвертор Wav->Trv"));
    platform::QtMessageBox unnamed(&window);
    EXPECT_EQ(showAndLook(unnamed, "").title, QString::fromUtf8("Конвертор Wav->Trv"));
    platform::QtMessageBox ownerless;
    EXPECT_EQ(showAndLook(ownerless, "").title, QString::fromUtf8("Сообщение"));
}

}  // namespace
