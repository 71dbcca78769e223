#include "loader/window/window_build_observer.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QTableView>

#include "loader/window/loader_window.h"

namespace loader {

WindowBuildObserver::WindowBuildObserver(TFmain& window) : BuildProgress(window.core()), window_(window) {}

void WindowBuildObserver::showBusyPanel(bool visible) {
    window_.showBusyStrip(visible, QString::fromUtf8("Обработка файлов..."));
}

bool WindowBuildObserver::processPendingAndCheckCancel() {
    QCoreApplication::processEvents();
    return BuildProgress::processPendingAndCheckCancel();
}

void WindowBuildObserver::voiceStarted(int row) {
    BuildProgress::voiceStarted(row);
    window_.sgrid->viewport()->repaint();
}

void WindowBuildObserver::buildEnded() {
    BuildProgress::buildEnded();
    window_.showDebugView();
    window_.sgrid->viewport()->repaint();
}

void WindowBuildObserver::pictureMade() {
    // The debug view follows the pictures as they are made, not only at the end.
    if (window_.core().DebugMode == 0) return;
    window_.showDebugView();
    window_.Image1->repaint();
}

}  // namespace loader
