#include "loader/window/card_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <system_error>

#include "loader/card/card_discovery.h"
#include "loader/card/card_reader.h"
#include "loader/card/device_watcher.h"
#include "loader/table/figures.h"
#include "loader/table/settings.h"
#include "loader/window/device_list_box.h"
#include "loader/window/loader_window.h"
#include "platform/devices/udisks_block_devices.h"
#include "platform/files/scope_guard.h"
#include "platform/files/text.h"

namespace loader {

namespace {

const char* const kDevSelectHint = "Выбор устройства (карты памяти) для заливки";
const char* const kNoCards = "Карты не найдены — вставьте карту";

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString cardDetails(const platform::BlockDevice& card) {
    QString text = qs(card::CardDescription(card));
    const std::string mounts = card::MountPointsText(card, ", ");
    if (!mounts.empty()) text += "\n" + qs(mounts);
    return text;
}

}  // namespace

CardWindow::CardWindow(TFmain& window, platform::MessageBox& messages, platform::FileDialogs& dialogs)
    : window_(window), messages_(messages), dialogs_(dialogs), runner_(window) {
    // Beside the list, under it: which card the list's choice is.
    DevInfo = new QLabel(window_.Client);
    DevInfo->setObjectName("DevInfo");
    DevInfo->setTextFormat(Qt::PlainText);
    DevInfo->setGeometry(560, 227, 212, 32);
    DevInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    BusyFigures = new QLabel(window_.Client);
    BusyFigures->setObjectName("BusyFigures");
    BusyFigures->setTextFormat(Qt::PlainText);
    // In the strip under the table, between the bar and "Отмена".
    BusyFigures->setGeometry(268, 655, 180, 16);
    BusyFigures->hide();
    runner_.paint = [this](const platform::JobProgress&) { showProgress(); };
    // Esc reaches the loader's flag through the window.
    runner_.cancelAsked = [this] { return window_.core().cancelToken().cancelled(); };
    // The window refuses to close while a command runs; Esc is the way out.
    runner_.closeStopsJob = false;
    connect(window_.DevSelect, &QComboBox::currentIndexChanged, this, [this] { showChosenCard(); });
    const std::string sysroot = qEnvironmentVariable("SNDLOAD_SYSROOT").toStdString();
    ownDevices_ = std::make_unique<platform::SystemBlockDevices>(sysroot);
    devices_ = ownDevices_.get();
    makeCommands();
    watcher_ = std::make_unique<card::DeviceWatcher>(sysroot);
    connect(watcher_.get(), &card::DeviceWatcher::devicesChanged, this, &CardWindow::devicesChanged);

    if (auto* list = dynamic_cast<DeviceListBox*>(window_.DevSelect)) {
        list->DropDown = [this] {
            if (window_.core().jobRunning()) return;
            commands_->DevSelectDropDown();
            showDeviceLists();
        };
        list->CloseUp = [this] {
            if (window_.core().jobRunning()) return;
            window_.core().view.cardIndex = window_.DevSelect->currentIndex();
            commands_->ReadCardGeometry();
        };
    }
    // The card list's own menu: "Проверить карту" probes the chosen card.
    DevSelectMenu = new QMenu(window_.DevSelect);
    DevSelectMenu->setObjectName("DevSelectMenu");
    CheckCardAction = DevSelectMenu->addAction(QString::fromUtf8("Проверить карту"));
    connect(CheckCardAction, &QAction::triggered, this, [this] { CheckCard(); });
    window_.DevSelect->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window_.DevSelect, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        CheckCardAction->setEnabled(!window_.core().jobRunning() && commands_->SelectedCard().has_value());
        DevSelectMenu->popup(window_.DevSelect->mapToGlobal(at));
    });
    // A card chosen with the keys while the list is closed is read as well.
    connect(window_.DevSelect, &QComboBox::activated, this, [this] {
        if (window_.DevSelect->view()->isVisible() || window_.core().jobRunning()) return;
        window_.core().view.cardIndex = window_.DevSelect->currentIndex();
        commands_->ReadCardGeometry();
    });
}

CardWindow::~CardWindow() {
    if (auto* list = dynamic_cast<DeviceListBox*>(window_.DevSelect)) {
        list->DropDown = nullptr;
        list->CloseUp = nullptr;
    }
    // The loader outlives this: its hooks must not call in here any more.
    window_.core().hooks.CountPhysicalDrives = nullptr;
    window_.core().hooks.FillDeviceLists = nullptr;
}

void CardWindow::useDevices(platform::BlockDevices& devices) {
    devices_ = &devices;
    makeCommands();
}

void CardWindow::makeCommands() {
    commands_ = std::make_unique<card::CardCommands>(window_.core(), *devices_, messages_, dialogs_);
    commands_->observer = this;
    commands_->InstallHooks();
    // Start-up fills the lists through the hooks; the window shows them.
    auto& hooks = window_.core().hooks;
    hooks.FillDeviceLists = [this](int count) {
        commands_->FillDeviceLists(count);
        showDeviceLists();
    };
}

void CardWindow::showDeviceLists() {
    const auto& c = window_.core().view;
    QStringList items, paths;
    for (const auto& text : c.cardNames) items << QString::fromStdString(text);
    for (const auto& path : c.cardPaths) paths << QString::fromStdString(path);
    QSignalBlocker blockSelect(window_.DevSelect), blockNames(window_.RealDevNames);
    QStringList shown;
    for (int i = 0; i < window_.DevSelect->count(); ++i) shown << window_.DevSelect->itemText(i);
    if (shown != items) {
        window_.DevSelect->clear();
        window_.DevSelect->addItems(items);
        window_.RealDevNames->clear();
        window_.RealDevNames->addItems(paths);
    }
    window_.DevSelect->setCurrentIndex(c.cardIndex);
    window_.RealDevNames->setCurrentIndex(c.cardIndex);
    showChosenCard();
}

void CardWindow::showChosenCard() {
    // Each card of the dropped-down list tells what it is when pointed at.
    const auto& listed = commands_->ListedCards();
    for (int i = 0; i < window_.DevSelect->count() && i < int(listed.size()); ++i)
        window_.DevSelect->setItemData(i, cardDetails(listed[std::size_t(i)]), Qt::ToolTipRole);
    const auto chosen = commands_->SelectedCard();
    const QString details = chosen ? cardDetails(*chosen) : QString();
    window_.DevSelect->setToolTip(QString::fromUtf8(kDevSelectHint) + (chosen ? "\n" + details : QString()));
    const QFontMetrics metrics(DevInfo->font());
    QStringList lines = details.split('\n');
    for (auto& line : lines) line = metrics.elidedText(line, Qt::ElideMiddle, DevInfo->width());
    // An empty list says so, and what to do, where the chosen card is told.
    const bool none = window_.DevSelect->count() == 0;
    DevInfo->setText(chosen ? lines.join('\n') : none ? QString::fromUtf8(kNoCards) : QString());
}

void CardWindow::devicesChanged() {
    // The lists stay as they are while a build or a write holds the window.
    if (window_.core().jobRunning()) {
        changedWhileBusy_ = true;
        return;
    }
    changedWhileBusy_ = false;
    commands_->RescanCards();
    showDeviceLists();
}

void CardWindow::B_recClick() {
    commands_->writeTableToCard();
    if (changedWhileBusy_) devicesChanged();
}

void CardWindow::CheckCard() {
    commands_->CheckSelectedCard();
    if (changedWhileBusy_) devicesChanged();
}

void CardWindow::B_binClick() {
    // The table is hidden while the user picks a ready image.
    window_.sgrid->hide();
    commands_->writeImageFile();
    window_.sgrid->show();
    if (changedWhileBusy_) devicesChanged();
}

void CardWindow::RefreshCardsClick() {
    if (window_.core().jobRunning()) return;
    devicesChanged();
}

void CardWindow::ReadCardClick() {
    auto& core = window_.core();
    if (core.jobRunning()) return;
    const auto card = commands_->SelectedCard();
    if (!card) {
        messages_.show(card::kDeviceUnavailable, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    platform::FileDialogOptions options;
    options.title = "Прочитать карту в файл";
    options.filter = "Образ карты (*.bix)|*.bix|Все файлы (*.*)|*";
    options.defaultExt = "bix";
    options.overwritePrompt = true;
    options.fileName = card->name + ".bix";
    const auto path = dialogs_.saveFile(options);
    if (!path) return;
    card::CardReadResult result;
    {
        // Every command but Esc and "Отмена" is held off while the card is read.
        LoaderDocument::RunningJob job(core, Job::CardWrite);
        reading_ = true;
        platform::ScopeGuard done([&] {
            reading_ = false;
            showBusyPanel(false);
        });
        showBusyPanel(true);
        reset();
        shownPhase_ = -1;
        runner_.run(*this, [&] { result = card::CardReader(*devices_).ReadImage(*card, *path, this); });
    }
    // Esc leaves no file behind and needs no message.
    if (result.cancelled || core.cancelToken().cancelled()) return;
    if (!result.ok) {
        messages_.show(result.error, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    messages_.show("Готово\nКарта прочитана в файл: " + FileWithSizeText(*path), "Сообщение", platform::Buttons::Ok,
                   platform::Icon::Information);
}

void CardWindow::WriteLogClick() {
    QAction* item = window_.actions.writeLog;
    const std::string& settings = window_.core().listModelsFile;
    WriteLogSetting setting = RememberedWriteLog(settings);
    if (!item->isChecked()) {
        // The file stays remembered, offered when the log is switched on again.
        setting.on = false;
        RememberWriteLog(settings, setting);
        return;
    }
    platform::FileDialogOptions options;
    options.title = "Журнал записи";
    options.filter = "Журнал записи (*.csv)|*.csv";
    options.defaultExt = "csv";
    // An existing log is appended to, never replaced: nothing to ask.
    options.overwritePrompt = false;
    options.fileName = setting.path.empty() ? std::string("журнал записи.csv") : setting.path;
    const auto path = dialogs_.saveFile(options);
    if (!path) {
        item->setChecked(false);
        return;
    }
    RememberWriteLog(settings, {true, *path});
}

void CardWindow::showWriteLogSetting() {
    window_.actions.writeLog->setChecked(RememberedWriteLog(window_.core().listModelsFile).on);
}

void CardWindow::OfferReadyImage(const std::string& path) {
    commands_->OfferReadyImage(path);
}

const char* CardWindow::busyText(int phase) const {
    if (reading_) return "Чтение карты...";
    if (phase == int(card::WritePhase::Verify)) return "Проверка...";
    if (phase == int(card::WritePhase::Probe)) return "Проверка карты...";
    return "Заливка голосов...";
}

void CardWindow::showBusyPanel(bool visible) {
    window_.showBusyStrip(visible, QString::fromUtf8(busyText(-1)));
    BusyFigures->clear();
    BusyFigures->setVisible(visible);
    if (!visible) window_.progressb1->setValue(0);
}

void CardWindow::showProgress() {
    // The bar counts chunks; a card of several GiB exceeds what it holds.
    const uint64_t max = progressMax(), position = std::min(progress(), max);
    const int scale = max > 1000000 ? int(max / 1000000 + 1) : 1;
    window_.progressb1->setMaximum(int(max / scale));
    window_.progressb1->setValue(int(position / scale));
    // The read-back is a run of its own, not the bar silently starting over.
    const int phase = this->phase();
    if (phase != std::exchange(shownPhase_, phase)) window_.StaticT2->setText(QString::fromUtf8(busyText(phase)));
    BusyFigures->setText(qs(card::ProgressFigures(position, max, phaseSeconds())));
}

void CardWindow::runCopy(const std::function<void()>& copy) {
    reset();
    shownPhase_ = -1;
    runner_.run(*this, copy);
}

}  // namespace loader
