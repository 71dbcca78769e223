/*
 * Gives the voice grid a context menu for pulling voices from a card image or from the chosen
 * card, and shows that import's progress in the window's busy strip. The menu opens on right
 * click, the Menu key or Shift+F10, but not while a job runs. Its items are re-enabled each time
 * it is about to show. Each item builds a card::VoiceImport over the loader, the card commands and
 * this object, and the import calls back through showBusyPanel, runJob and showProgress.
 */
#include "loader/window/import_window.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>

#include "loader/window/card_window.h"
#include "loader/window/loader_window.h"

namespace loader {

ImportWindow::ImportWindow(TFmain& window, platform::MessageBox& messages, platform::FileDialogs& dialogs)
    : window_(window), messages_(messages), dialogs_(dialogs), runner_(window) {
    runner_.paint = [this](const platform::JobProgress&) { showProgress(); };
    // Esc reaches the loader's flag through the window.
    runner_.cancelAsked = [this] { return window_.core().cancelToken().cancelled(); };
    // The window refuses to close while a command runs; Esc is the way out.
    runner_.closeStopsJob = false;
    menu_ = new QMenu(window_.sgrid);
    fromImage_ = menu_->addAction(QString::fromUtf8("Добавить голоса из &образа..."));
    fromCard_ = menu_->addAction(QString::fromUtf8("Добавить голоса с &карты"));
    connect(menu_, &QMenu::aboutToShow, this, &ImportWindow::updateMenu);
    connect(fromImage_, &QAction::triggered, this, &ImportWindow::AddVoicesFromImageClick);
    connect(fromCard_, &QAction::triggered, this, &ImportWindow::AddVoicesFromCardClick);
    window_.sgrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window_.sgrid, &QWidget::customContextMenuRequested, this, &ImportWindow::popupAt);
    // The filter catches the menu keys on the grid itself, before the grid handles them.
    window_.sgrid->installEventFilter(this);
    updateMenu();
}

void ImportWindow::popupAt(const QPoint& inViewport) {
    if (window_.core().jobRunning()) return;
    menu_->popup(window_.sgrid->viewport()->mapToGlobal(inViewport));
}

bool ImportWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.sgrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey = key->key() == Qt::Key_Menu ||
                             (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (menuKey) {
            const QModelIndex current = window_.sgrid->currentIndex();
            const QRect row = window_.sgrid->visualRect(current);
            // With no current cell, the menu opens at the viewport's corner; otherwise it opens
            // under the current cell's lower left corner.
            popupAt(current.isValid() ? row.bottomLeft() : QPoint(0, 0));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

ImportWindow::~ImportWindow() = default;

bool ImportWindow::canImportFromImage() const { return window_.core().view.commandsFree; }

// Importing from an image needs only free commands; importing from a card also needs a chosen
// card, with cardIndex not negative.
bool ImportWindow::canImportFromCard() const {
    const auto& c = window_.core().view;
    return c.commandsFree && c.cardIndex >= 0;
}

void ImportWindow::updateMenu() {
    fromImage_->setEnabled(canImportFromImage());
    fromCard_->setEnabled(canImportFromCard());
}

void ImportWindow::AddVoicesFromImageClick() {
    card::VoiceImport(window_.core(), window_.cards().commands(), messages_, dialogs_, *clock_, this)
        .AddVoicesFromImage();
}

void ImportWindow::AddVoicesFromCardClick() {
    card::VoiceImport(window_.core(), window_.cards().commands(), messages_, dialogs_, *clock_, this)
        .AddVoicesFromCard();
}

void ImportWindow::showBusyPanel(bool visible) {
    window_.showBusyStrip(visible, QString::fromUtf8("Извлечение голосов..."));
    // Hiding the strip also empties the bar for the next job.
    if (!visible) window_.progressb1->setValue(0);
}

void ImportWindow::showProgress() {
    // The bar counts bytes; it holds no more than an int.
    const uint64_t max = progressMax(), position = std::min(progress(), max);
    // Scales the range to fit an int: for 3,000,000,000 bytes the scale is 3001, giving a maximum
    // of 999,666.
    const uint64_t scale = max > 1000000 ? max / 1000000 + 1 : 1;
    window_.progressb1->setMaximum(int(max / scale));
    window_.progressb1->setValue(int(position / scale));
}

void ImportWindow::runJob(const std::function<void()>& job) {
    reset();
    runner_.run(*this, job);
}

}  // namespace loader
