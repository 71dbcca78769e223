#include "loader/window/window_build_observer.h"

#include <QLabel>

#include "loader/window/loader_window.h"

namespace loader {

WindowBuildObserver::WindowBuildObserver(TFmain& window) : BuildProgress(window.core()), window_(window) {}

void WindowBuildObserver::showBusy(bool visible) {
    window_.showBusyStrip(visible, QString::fromUtf8("Обработка файлов..."));
}

void WindowBuildObserver::buildEnded() {
    BuildProgress::buildEnded();
    onOwnerThread([this] { window_.showDebugView(); });
}

void WindowBuildObserver::showPicture() {
    // The debug view follows the pictures as they are made, not only at the end.
    if (window_.core().DebugMode == 0) return;
    window_.showDebugView();
    window_.Image1->repaint();
}

}  // namespace loader
