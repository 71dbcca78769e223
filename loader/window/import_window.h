#pragma once
// The main window's side of "Добавить голоса из образа..." and "Добавить
// голоса с карты": the table's context menu (the menu key or Shift+F10 opens
// it from the keyboard), and while the voices are taken out the busy strip
// "Извлечение голосов...", the bar and Esc. The extraction runs off the
// window's thread, so the window keeps painting.
#include <QObject>
#include <memory>

#include "loader/card/voice_import.h"
#include "platform/ui/clock.h"
#include "platform/ui/window_job_runner.h"

class QAction;
class QMenu;

namespace loader {

class TFmain;

class ImportWindow : public QObject, public card::ImportObserver {
public:
    ImportWindow(TFmain& window, platform::MessageBox& messages, platform::FileDialogs& dialogs);
    ~ImportWindow() override;

    // Dates the suggested folders by this clock instead (tests).
    void useClock(platform::Clock& clock) { clock_ = &clock; }

    // The table's context menu and its two commands.
    QMenu* menu() const { return menu_; }
    QAction* fromImage() const { return fromImage_; }
    QAction* fromCard() const { return fromCard_; }

    // The commands are offered while nothing else runs; the card's while a
    // card is chosen.
    bool canImportFromImage() const;
    bool canImportFromCard() const;

    void AddVoicesFromImageClick();
    void AddVoicesFromCardClick();

    // ImportObserver, called while the voices are taken out.
    void showBusyPanel(bool visible) override;
    void runJob(const std::function<void()>& job) override;

protected:
    // The menu key and Shift+F10 on the table open the menu at the selected row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupAt(const QPoint& inViewport);
    void updateMenu();
    void showProgress();

    TFmain& window_;
    platform::MessageBox& messages_;
    platform::FileDialogs& dialogs_;
    platform::SystemClock systemClock_;
    platform::Clock* clock_ = &systemClock_;
    QMenu* menu_;
    QAction* fromImage_;
    QAction* fromCard_;
    platform::WindowJobRunner runner_;
};

}  // namespace loader
