#include "platform/ui/window_screen.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace platform {

namespace {

// A title bar and thin borders, as window managers draw them, for a window
// not framed yet.
const QMargins kUsualFrame(4, 30, 4, 4);

}  // namespace

QPoint WindowPlace(const QRect& area, const QPoint& place, const QSize& size) {
    if (size.width() > area.width() || size.height() > area.height()) return area.topLeft();
    if (area.contains(QRect(place, size))) return place;
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

QWidget* OwnerWindow(QWidget* owner) {
    if (owner) return owner->window();
    if (QWidget* active = QApplication::activeWindow()) return active;
    // A window that has not been activated yet (a message at start-up, a
    // compositor that gives the focus later) still owns its boxes.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Window) return top;
    return nullptr;
}

void PlaceWindow(QWidget& window, const QPoint& place) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window.move(place);
        return;
    }
    QMargins frame = kUsualFrame;
    if (window.windowHandle() && window.isVisible() && !window.windowHandle()->frameMargins().isNull())
        frame = window.windowHandle()->frameMargins();
    const QSize outer = window.size().grownBy(frame);
    window.move(WindowPlace(screen->availableGeometry(), place, outer));
}

QPixmap PixelPicture(const QImage& image, const QSize& logical, qreal devicePixelRatio) {
    if (image.isNull()) return {};
    const QSize device(int(std::lround(logical.width() * devicePixelRatio)),
                       int(std::lround(logical.height() * devicePixelRatio)));
    QPixmap pixmap = QPixmap::fromImage(image.scaled(device, Qt::KeepAspectRatio, Qt::FastTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace platform
