#pragma once
// The main window's side of the card commands: the card list DevSelect kept
// with the loader's lists, device changes, "Записать" and "Залить образ"
// with the busy strip "Заливка голосов...", the bar and Esc. The copy runs
// off the window's thread, so the window keeps painting while a card is
// written; every command but Esc is held off meanwhile.
#include <QObject>
#include <memory>

#include "loader/card/card_commands.h"
#include "loader/card/card_writer.h"
#include "platform/ui/window_job_runner.h"

class QAction;
class QLabel;
class QMenu;

namespace platform {
class BlockDevices;
}

namespace loader {

namespace card {
class DeviceWatcher;
}

class TFmain;

class CardWindow : public QObject, public card::WriteObserver {
public:
    // Cards are looked for on the machine, or below $SNDLOAD_SYSROOT when set
    // (a prepared tree, as `sndload devices --sysroot` reads).
    CardWindow(TFmain& window, platform::MessageBox& messages, platform::FileDialogs& dialogs);
    ~CardWindow() override;

    // Looks for cards through devices instead (tests).
    void useDevices(platform::BlockDevices& devices);
    card::CardCommands& commands() { return *commands_; }

    void B_recClick();
    void B_binClick();
    // "Проверить карту" from the card list's menu.
    void CheckCard();
    // "Прочитать карту в файл…": the chosen card's image into a file the
    // user names, as `sndload read` does.
    void ReadCardClick();
    // "Обновить список карт": the cards looked for afresh.
    void RefreshCardsClick();
    // "Вести журнал записи…": checked, a line for every card written from
    // here is appended to a log file, asked for once and remembered in the
    // settings; unchecked, none. The choice outlives the program.
    void WriteLogClick();
    // The item checked as the settings say.
    void showWriteLogSetting();
    // A card image opened from outside: the window's ready image.
    void OfferReadyImage(const std::string& path);
    // DevSelect shows the loader's lists and selection.
    void showDeviceLists();
    // Which card is chosen, beside the list and in its hint: vendor, model,
    // size and mount points.
    void showChosenCard();
    QLabel* DevInfo = nullptr;
    // Under "Заливка голосов..." / "Проверка...": percent, speed, time left.
    QLabel* BusyFigures = nullptr;
    // The card list's context menu and its "Проверить карту".
    QMenu* DevSelectMenu = nullptr;
    QAction* CheckCardAction = nullptr;

    // WriteObserver, called during a write.
    void showBusyPanel(bool visible) override;
    void runCopy(const std::function<void()>& copy) override;

private:
    void makeCommands();
    void devicesChanged();
    void showProgress();
    const char* busyText(int phase) const;

    TFmain& window_;
    platform::MessageBox& messages_;
    platform::FileDialogs& dialogs_;
    std::unique_ptr<platform::BlockDevices> ownDevices_;
    platform::BlockDevices* devices_;
    std::unique_ptr<card::CardCommands> commands_;
    std::unique_ptr<card::DeviceWatcher> watcher_;
    platform::WindowJobRunner runner_;
    int shownPhase_ = -1;
    // The strip's words while a card is read rather than written.
    bool reading_ = false;
    bool changedWhileBusy_ = false;
};

}  // namespace loader
