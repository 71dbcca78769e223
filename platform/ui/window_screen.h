#pragma once
// Windows on the user's screen: where a window with a place of its own goes
// when the screen is small or scaled, and pixel pictures shown sharp at any
// scale.
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// Where a window of `size` (its frame included) goes on a screen's available
// area: at `place` where it lies wholly inside there, centred where only the
// place does not fit, at the area's top left where the window itself is
// larger than the area.
QPoint WindowPlace(const QRect& area, const QPoint& place, const QSize& size);

// The window a message box or file dialog belongs to (its transient parent,
// so that it stays above that window and is centred on it): `owner` when
// given, else the active window, else the program's visible main window.
QWidget* OwnerWindow(QWidget* owner);

// Moves a top-level window to WindowPlace on its screen's available area.
// Until the window manager has framed the window its frame is estimated.
void PlaceWindow(QWidget& window, const QPoint& place);

// A picture whose every pixel counts (the device screen, a pixel drawing)
// for a label of `logical` size on a screen of `devicePixelRatio`: enlarged
// without smoothing, so lit pixels stay square and sharp instead of blurred.
QPixmap PixelPicture(const QImage& image, const QSize& logical, qreal devicePixelRatio);

}  // namespace platform
