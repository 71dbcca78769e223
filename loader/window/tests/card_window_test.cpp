// The card list and card writing in the real main window, offscreen, with
// files standing in for the cards.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include "loader/card/tests/card_images.h"
#include "loader/card/tests/loop_device.h"
#include "loader/card/card_writer.h"
#include "loader/card/write_log.h"
#include "loader/table/figures.h"
#include "loader/table/settings.h"
#include "loader/window/card_window.h"
#include "loader/window/loader_window.h"
#include "loader/window/tests/window_fixture.h"
#include "platform/testing/fake_block_devices.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "platform/ui/qt_message_box.h"
#include "voice/voice_file.h"

using loader::TFmain;

namespace {

// Builds a fake removable USB card with the given sector count. The size the window shows comes
// from it: 1000000 sectors × 512 bytes = 512000000 bytes, about 488 Мбайт. 4096000 sectors come to
// 2000 Мбайт.
platform::BlockDevice cardNamed(const std::string& name, uint64_t sectors) {
    platform::BlockDevice d;
    d.name = name;
    d.path = "/dev/" + name;
    d.sectors = sectors;
    d.removable = true;
    d.transport = "usb";
    d.vendor = "Generic";
    d.model = "SD Reader";
    return d;
}

}  // namespace

// Each slot builds its own Fixture, so no card, dialog answer or message is carried from one slot
// into the next.
class CardWindowTest : public QObject {
    Q_OBJECT

    struct Fixture : loader::testing::WindowFixture {

        // The temp folder, the fake cards and the settings file are all handed to the window
        // before start(), which comes last. This matches enterAndEscKeepTheVoices, where
        // FormCreate follows useDevices.
        Fixture() {
            temp = platform::testing::FixedTempFolder((dir.path() + "/").toStdString());
            // sdc is reported before sdb, yet the window lists sdb first. So the combo's order is
            // the window's own, and devices[1] (sdb) is the combo's item 0.
            devices.devices = {cardNamed("sdc", 4096000), cardNamed("sdb", 1000000)};
            devices.backingFiles["sdb"] = (dir.path() + "/sdb").toStdString();
            devices.backingFiles["sdc"] = (dir.path() + "/sdc").toStdString();
            // A temporary ofstream creates each backing file empty, so every card starts as a
            // zero-length file until a slot writes into it.
            std::ofstream(devices.backingFiles["sdb"]);
            std::ofstream(devices.backingFiles["sdc"]);
            window.core().listModelsFile = settingsFile();
            window.cards().useDevices(devices);
            start();
        }
        // Returns the combo's texts in order; an empty combo gives an empty list.
        QStringList items() const {
            QStringList out;
            for (int i = 0; i < window.DevSelect->count(); ++i) out << window.DevSelect->itemText(i);
            return out;
        }
        // Opens the popup first, because the window rebuilds the card list as it drops down. The
        // new index is then picked while the list is open, as a user would pick it. processEvents
        // lets the window take in the change before the caller checks it.
        void choose(int index) {
            window.DevSelect->showPopup();
            window.DevSelect->setCurrentIndex(index);
            window.DevSelect->hidePopup();
            QCoreApplication::processEvents();
        }
        // Every call writes to the same ready.bix, so a later call replaces the image an earlier
        // one made.
        std::string image(std::size_t bytes) { return file("ready.bix", loader::card::testing::CardImageOfSize(bytes)); }
        // The file is opened with trunc, so writing "sdb" replaces the fake card's whole content.
        // Writing "" leaves an empty card.
        std::string file(const std::string& name, const std::string& bytes) {
            const auto path = (dir.path() + "/").toStdString() + name;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            return path;
        }
        // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
        std::string contents(const std::string& path) const {
            std::ifstream in(path, std::ios::binary);
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
        std::string settingsFile() const { return (dir.path() + "/settings.ini").toStdString(); }
        // "Вести журнал записи…" checked, path answered in its dialog.
        void logTo(const std::string& path) {
            // The answer is queued before the item is triggered, because the scripted save dialog
            // takes its answers in the order they were pushed.
            dialogs.saveAnswers.push_back(path);
            window.actions.writeLog->trigger();
        }
        // "Залить образ" with image onto the list's first card (sdb).
        void writeImage(const std::string& image) {
            // Item 0 of the combo is sdb, whatever order the fake reports the cards in.
            choose(0);
            dialogs.openAnswers.push_back(std::vector<std::string>{image});
            QTest::mouseClick(window.LoadBinBtn, Qt::LeftButton);
        }
        // Opening a card is recorded as an "open <name>" event. Tests that expect a card left
        // untouched check that no such event exists.
        bool opened(const std::string& name) const {
            return std::count(devices.events.begin(), devices.events.end(), "open " + name) > 0;
        }
    };

private slots:
    void cardListFollowsTheCards() {
        Fixture f;
        auto& w = f.window;
        // Before any choice, the hint holds only its fixed text; the card's lines are appended
        // once one is chosen.
        QCOMPARE(w.DevSelect->toolTip(), QString::fromUtf8("Выбор устройства (карты памяти) для заливки"));
        QCOMPARE(f.items(), QStringList({QString::fromUtf8("Устройство sdb (488 Мбайт)"),
                                         QString::fromUtf8("Устройство sdc (2000 Мбайт)")}));
        QCOMPARE(w.RealDevNames->itemText(1), QString("/dev/sdc"));
        // Nothing is chosen yet, so "Залить образ" stays off.
        QVERIFY(!w.LoadBinBtn->isEnabled());

        auto* info = w.findChild<QLabel*>("DevInfo");
        QVERIFY(info && info->text().isEmpty());
        // Mounts go on devices[0], which is sdc, the combo's item 1. The hint then lists both
        // mount points, joined by ", ", under the model and size line.
        f.devices.devices[0].mounts = {{"sdc1", "/media/user/CARD"}, {"sdc2", "/media/user/DATA"}};
        f.choose(1);
        QVERIFY(w.LoadBinBtn->isEnabled());
        // The device's first 10 sectors are not counted in the capacity.
        QCOMPARE(w.L_max2->text(), QString::fromUtf8("2097146880 (2,0 Гбайт)"));  // (4096000 − 10) × 512
        // Which card is chosen: beside the list, in its hint, and each card of
        // the list in its own.
        const QString sdc = QString::fromUtf8("Generic SD Reader, 2000 Мбайт\n/media/user/CARD, /media/user/DATA");
        QCOMPARE(info->text(), sdc);
        QVERIFY(info->isVisible());
        QCOMPARE(w.DevSelect->toolTip(), QString::fromUtf8("Выбор устройства (карты памяти) для заливки\n") + sdc);
        QCOMPARE(w.DevSelect->itemData(0, Qt::ToolTipRole).toString(),
                 QString::fromUtf8("Generic SD Reader, 488 Мбайт"));
        f.choose(0);
        QCOMPARE(info->text(), QString::fromUtf8("Generic SD Reader, 488 Мбайт"));
        f.choose(1);

        // A card comes in: the list is rebuilt as it drops down; the choice
        // stays at its position.
        f.devices.devices.push_back(cardNamed("sda", 2048000));
        w.DevSelect->showPopup();
        QCOMPARE(f.items().size(), 3);
        QCOMPARE(w.DevSelect->currentIndex(), 1);
        QCOMPARE(w.RealDevNames->itemText(1), QString("/dev/sdb"));
        w.DevSelect->hidePopup();
        QCoreApplication::processEvents();
        QCOMPARE(w.L_max2->text(), QString::fromUtf8("511994880 (488 Мбайт)"));  // (1000000 − 10) × 512
    }

    // "Проверить карту" in the card list's menu probes the chosen card and
    // says what it found; the card keeps every byte.
    void checkCardFromTheListsMenu() {
        Fixture f;
        std::string why;
        // Needs a real loop device of 16 MiB. Where one cannot be attached, the slot is skipped
        // with the reason given.
        auto loop = loader::card::testing::LoopDevice::Attach((f.dir.path() + "/loop.img").toStdString(), 16 << 20, &why);
        if (!loop) QSKIP(why.c_str());
        // 16 MiB / 512 = 32768 sectors, so the listed size matches the loop device the probe
        // reads.
        f.devices.devices[1].sectors = (16 << 20) / 512;
        f.devices.backingFiles["sdb"] = loop->path;
        f.choose(0);
        auto* menu = f.window.findChild<QMenu*>("DevSelectMenu");
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QString::fromUtf8("Проверить карту"));
        f.messages.shown.clear();
        menu->actions()[0]->trigger();
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string("sdb: настоящая, 16 Мбайт"));
        // The probe leaves the card's first 4096 bytes as they were, all zero on a fresh loop
        // image.
        QCOMPARE(loader::card::testing::ReadDevice(loop->path, 4096), std::string(4096, '\0'));
        // A mounted card is not touched.
        f.devices.devices[1].mounts = {{"sdb1", "/media/user/CARD"}};
        f.choose(0);
        f.messages.shown.clear();
        menu->actions()[0]->trigger();
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        // rfind(..., 0) == 0 is a starts-with check; what follows the mount point in the message
        // is not pinned down.
        QVERIFY(f.messages.shown[0].text.rfind("Карта смонтирована (/media/user/CARD)", 0) == 0);
    }

    void readyImageIsWrittenOffTheWindowsThread() {
        Fixture f;
        auto& w = f.window;
        f.choose(0);
        // Past the first flush (8 MiB), where the bar first moves.
        const auto path = f.image(10 << 20);
        f.dialogs.openAnswers.push_back(std::vector<std::string>{path});
        // Each chunk takes a while, as on a slow card.
        const auto windowThread = std::this_thread::get_id();
        bool copiedElsewhere = true;
        // Any write on the window's thread clears copiedElsewhere. The short sleep keeps the job
        // running long enough for the timer to see several ticks.
        f.devices.beforeWrite = [&] {
            if (std::this_thread::get_id() == windowThread) copiedElsewhere = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        // ... and so does reading it back.
        f.devices.beforeRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
        // What the window shows while the card is written.
        bool busyShown = false, barMoved = false, commandsHeld = true, checkShown = false, figuresShown = false;
        auto* figures = w.findChild<QLabel*>("BusyFigures");
        QTimer look;
        look.setInterval(20);
        // Every 20 ms while a job runs, the watcher notes each sign once seen. commandsHeld,
        // however, must hold on every tick. Ticks before the job starts or after it ends are
        // ignored.
        connect(&look, &QTimer::timeout, [&] {
            if (!w.core().jobRunning()) return;
            busyShown = busyShown || (w.StaticT2->isVisible() && w.StaticT2->text() == QString::fromUtf8("Заливка голосов..."));
            // The read-back is its own phase, not the bar starting again.
            checkShown = checkShown || (w.StaticT2->isVisible() && w.StaticT2->text() == QString::fromUtf8("Проверка..."));
            // The figures read like "42%, 3,5 МБ/с, осталось 0:07", with a comma as the decimal
            // sign.
            figuresShown = figuresShown || (figures->isVisible() &&
                                            QRegularExpression(QString::fromUtf8("^\\d+%, \\d+,\\d МБ/с, осталось \\d+:\\d\\d$"))
                                                .match(figures->text())
                                                .hasMatch());
            barMoved = barMoved || w.progressb1->value() > 0;
            commandsHeld = commandsHeld && !w.B_add->isEnabled() && !w.LoadBinBtn->isEnabled();
            // Clicking "Добавить" while held must not open a dialog. The count of one dialog
            // checked after the click proves it.
            QTest::mouseClick(w.B_add, Qt::LeftButton);  // held off: no dialog opens
        });
        look.start();
        QTest::mouseClick(w.LoadBinBtn, Qt::LeftButton);
        QVERIFY(copiedElsewhere);
        QVERIFY(busyShown);
        QVERIFY(checkShown);
        QVERIFY(figuresShown);
        // After the job, the busy strip and its figures are hidden again and the bar is back at 0.
        QVERIFY(!figures->isVisible());
        QVERIFY(barMoved);
        QVERIFY(commandsHeld);
        QCOMPARE(f.dialogs.shown.size(), size_t(1));  // only OD_bin
        QCOMPARE(f.messages.shown.size(), size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string(loader::card::kCardWrittenVerified));
        QVERIFY(!w.StaticT2->isVisible());
        QCOMPARE(w.progressb1->value(), 0);
        QVERIFY(w.LoadBinBtn->isEnabled() && w.B_add->isEnabled());
    }

    // An image opened from outside the window is written by the next
    // "Залить образ" without a dialog, after the usual questions; the one
    // after asks for a file again.
    void openedImageIsWrittenWithoutAsking() {
        Fixture f;
        auto& w = f.window;
        f.choose(0);
        // 64 << 10 = 65536 bytes, which the label shows as 64 Кбайт.
        const auto path = f.image(64 << 10);
        w.cards().OfferReadyImage(path);
        QVERIFY(w.L_image->isVisible());
        QCOMPARE(w.L_image->text(), QString::fromUtf8("Образ ready.bix (64 Кбайт)"));

        QTest::mouseClick(w.LoadBinBtn, Qt::LeftButton);
        QVERIFY(f.dialogs.shown.empty());
        QCOMPARE(f.messages.shown.size(), size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string(loader::card::kCardWrittenVerified));
        QVERIFY(!w.L_image->isVisible());
        // Writing the offered image uses it up: ReadyImage is cleared, so the next click goes back
        // to the open dialog.
        QVERIFY(w.core().ReadyImage.empty());

        // A nullopt answer cancels that dialog; the check is only that it was shown.
        f.dialogs.openAnswers.push_back(std::nullopt);
        QTest::mouseClick(w.LoadBinBtn, Qt::LeftButton);
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
    }

    // One row stops the write by Esc on the table, the other by clicking "Отмена".
    void escStopsTheWrite_data() {
        QTest::addColumn<bool>("button");
        QTest::newRow("Esc") << false;
        QTest::newRow("Отмена") << true;
    }

    // Esc, or "Отмена" beside the bar under the table, stops the write.
    void escStopsTheWrite() {
        QFETCH(bool, button);
        Fixture f;
        auto& w = f.window;
        f.choose(0);
        // 4 MiB at 2 ms per write keeps the job going well past the 150 ms at which it is stopped.
        f.dialogs.openAnswers.push_back(std::vector<std::string>{f.image(4 << 20)});
        f.devices.beforeWrite = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
        bool stripShown = false;
        // Fires inside the running click, while the job is going. It checks that the strip, its
        // figures and "Отмена" sit clear of the table and the bar, then stops the job.
        QTimer::singleShot(150, [&] {
            // The strip under the table covers none of it.
            stripShown = w.B_cancel->isVisible() && w.StaticT2->isVisible() &&
                         !w.StaticT1->geometry().intersects(w.sgrid->geometry()) &&
                         !w.findChild<QLabel*>("BusyFigures")->geometry().intersects(w.sgrid->geometry()) &&
                         !w.B_cancel->geometry().intersects(w.progressb1->geometry());
            if (button) QTest::mouseClick(w.B_cancel, Qt::LeftButton);
            else QTest::keyClick(w.sgrid, Qt::Key_Escape);
        });
        QTest::mouseClick(w.LoadBinBtn, Qt::LeftButton);
        QVERIFY(stripShown);
        QVERIFY(!w.B_cancel->isVisible());
        QCOMPARE(f.messages.shown.size(), size_t(1));
        // A stopped write ends as a failure of its own kind, not as a verified card.
        QCOMPARE(f.messages.shown[0].text, std::string("Запись прервана: карта записана не полностью"));
        QVERIFY(!w.core().jobRunning());
    }

    void cardIsReadIntoAFile_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("read") << false;
        QTest::newRow("Отмена") << true;
    }

    // "Прочитать карту в файл…" asks for a file and reads the chosen card's
    // image into it off the window's thread; "Отмена" stops it and leaves
    // no file.
    void cardIsReadIntoAFile() {
        QFETCH(bool, cancel);
        Fixture f;
        auto& w = f.window;
        // The cancelled row reads 4 MiB at 20 ms a read, which leaves time to click "Отмена". The
        // other row reads only 256 KiB.
        const std::string bytes = loader::card::testing::CardImageOfSize(cancel ? 4 << 20 : 256 << 10);
        f.file("sdb", bytes);
        // With no card chosen the read command is off; choosing sdb turns it on.
        QVERIFY(!w.actions.readCard->isEnabled());
        f.choose(0);
        QVERIFY(w.actions.readCard->isEnabled());
        const std::string out = (f.dir.path() + "/read.bix").toStdString();
        f.dialogs.saveAnswers.push_back(out);
        if (cancel) f.devices.beforeRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        bool busyShown = false, commandsHeld = true;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, [&] {
            if (!w.core().jobRunning()) return;
            busyShown = busyShown || (w.StaticT2->isVisible() && w.B_cancel->isVisible() &&
                                      w.StaticT2->text() == QString::fromUtf8("Чтение карты..."));
            commandsHeld = commandsHeld && !w.B_add->isEnabled() && !w.actions.readCard->isEnabled();
            // Once the strip has been seen, "Отмена" is clicked on this tick and on each later
            // tick while the job still runs.
            if (cancel && busyShown) QTest::mouseClick(w.B_cancel, Qt::LeftButton);
        });
        look.start();
        w.actions.readCard->trigger();
        look.stop();
        QCOMPARE(f.dialogs.shown.size(), std::size_t(1));
        QCOMPARE(f.dialogs.shown[0].title, std::string("Прочитать карту в файл"));
        QVERIFY(commandsHeld);
        if (cancel) {
            QVERIFY(busyShown);
            QVERIFY(f.messages.shown.empty());
            QVERIFY(!QFile::exists(QString::fromStdString(out)));
        } else {
            QCOMPARE(f.messages.shown.size(), std::size_t(1));
            // Where the image went, and how much of it there is.
            QCOMPARE(f.messages.shown[0].text,
                     "Готово\nКарта прочитана в файл: read.bix, " + loader::SizeText(f.contents(out).size()));
            // The image as far as it reaches on the card.
            const std::string got = f.contents(out);
            // The file must be a non-empty prefix of the card's bytes, no longer than the card
            // holds. The failure text gives both sizes.
            QVERIFY2(!got.empty() && got.size() <= bytes.size() && bytes.compare(0, got.size(), got) == 0,
                     qPrintable(QString("%1 of %2 bytes").arg(got.size()).arg(bytes.size())));
        }
        QVERIFY(!w.B_cancel->isVisible() && !w.StaticT2->isVisible());
        QVERIFY(!w.core().jobRunning());
        QVERIFY(w.B_add->isEnabled() && w.actions.readCard->isEnabled());
    }

    // An empty card list says so until a card comes; "Обновить список карт"
    // looks for them afresh.
    void emptyCardListSaysSo() {
        Fixture f;
        auto& w = f.window;
        auto* info = w.findChild<QLabel*>("DevInfo");
        const QString noCards = QString::fromUtf8("Карты не найдены — вставьте карту");
        // The fixture starts with two cards, and no choice leaves the hint empty.
        QCOMPARE(w.DevSelect->count(), 2);
        QVERIFY(info->text().isEmpty());
        f.devices.devices.clear();
        w.actions.refreshCards->trigger();
        QCOMPARE(w.DevSelect->count(), 0);
        // With no cards, the combo has no current item, index -1.
        QCOMPARE(w.DevSelect->currentIndex(), -1);
        // Beside the list, whole.
        QCOMPARE(info->text(), noCards);
        QVERIFY(info->isVisible());
        // The whole notice must fit the label's content width, not be cut off.
        QVERIFY(QFontMetrics(info->font()).horizontalAdvance(noCards) <= info->contentsRect().width());
        // Both card-reading commands are off while no card is listed.
        QVERIFY(!w.actions.readCard->isEnabled() && !w.actions.addFromCard->isEnabled());
        f.devices.devices = {cardNamed("sdb", 1000000)};
        w.actions.refreshCards->trigger();
        QCOMPARE(w.DevSelect->count(), 1);
        QVERIFY(info->text().isEmpty());
    }

    void recordWritesTheTable() {
        Fixture f;
        auto& w = f.window;
        const auto voicePath = (f.dir.path() + "/a.trv").toStdString();
        // A valid voice file with no samples is enough to give the table one row.
        voice::WriteVoiceFile(voicePath, voice::VoiceFileHeader::ForSamples(22050, voice::VoiceEncoding::Adpcm4), {});
        f.dialogs.openAnswers.push_back(std::vector<std::string>{voicePath});
        QTest::mouseClick(w.B_add, Qt::LeftButton);
        f.choose(1);
        QVERIFY(w.B_rec->isEnabled());
        QTest::mouseClick(w.B_rec, Qt::LeftButton);
        QCOMPARE(f.messages.shown.size(), size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string(loader::card::kCardWrittenVerified));
        // The table goes to sdc, the combo's item 1, opened exactly once.
        QVERIFY(std::count(f.devices.events.begin(), f.devices.events.end(), "open sdc") == 1);
    }

    // Every question before a card is overwritten ends with the card's line
    // and what a yes costs; "Нет" (Cancel) is the default and Esc's answer,
    // and it keeps the card as it is.
    void everyQuestionNamesTheCardAndTheErasure() {
        using loader::image::DeviceModel;
        // The tail every question must end with, for sdb at 1000000 sectors.
        const std::string erase = "\nКарта: Generic SD Reader, 488 Мбайт\nВсё, что есть на карте, будет стёрто.";
        // An image of twelve voices for Тарвел-Б written as sdb's content, so the probe finds
        // voices on the card.
        const std::string twelve = loader::card::testing::CardImageBytes(DeviceModel::TarvelB, std::vector<int32_t>(12, 700));
        struct Case {
            const char* what;
            std::function<void(Fixture&)> arrange;
            std::string question;
        };
        // Each case sets up what makes the window ask: a mounted folder with files, a mounted
        // folder that cannot be listed, or voices already on the card.
        const Case cases[] = {
            {"files", [](Fixture& f) {
                 f.devices.devices[1].mounts = {{"sdb1", "/media/user/CARD"}};
                 f.devices.mountPointsWithFiles = {"/media/user/CARD"};
             },
             "Устройство sdb содержит файлы на диске /media/user/CARD:\n Продолжить?"},
            {"a folder that cannot be listed", [](Fixture& f) {
                 f.devices.devices[1].mounts = {{"sdb1", "/media/other/CARD"}};
                 f.devices.unlistedMountPoints = {"/media/other/CARD"};
             },
             "Устройство sdb содержит файлы на диске /media/other/CARD:\n Продолжить?"},
            {"voices", [&](Fixture& f) { f.file("sdb", twelve); },
             "Устройство sdb содержит голоса: 12, Тарвел-Б\n Продолжить?"},
        };
        for (const auto& c : cases) {
            // A fresh Fixture for each case, so mounts and card contents from one case do not leak
            // into the next.
            Fixture f;
            c.arrange(f);
            f.choose(0);
            // The card's bytes are kept before the click; after "Нет" they must be unchanged and
            // the card never opened.
            const std::string before = f.contents(f.devices.backingFiles["sdb"]);
            f.dialogs.openAnswers.push_back(std::vector<std::string>{f.image(64 << 10)});
            f.messages.answers = {platform::IDNO};
            QTest::mouseClick(f.window.LoadBinBtn, Qt::LeftButton);
            QCOMPARE(f.messages.shown.size(), size_t(1));
            QCOMPARE(f.messages.shown[0].text, c.question + erase);
            QCOMPARE(f.messages.shown[0].caption, std::string("Предупреждение"));
            QVERIFY(f.messages.shown[0].safeDefault);
            QVERIFY2(!f.opened("sdb"), c.what);
            QCOMPARE(f.contents(f.devices.backingFiles["sdb"]), before);
        }
        // The size question too, on a card of 99 Мбайт.
        Fixture f;
        // 2048 sectors of 512 bytes are 1 MiB, so 99 × 2048 sectors make a 99 Мбайт card.
        f.devices.devices[1].sectors = 99 * 2048;
        f.choose(0);
        f.dialogs.openAnswers.push_back(std::vector<std::string>{f.image(64 << 10)});
        f.messages.answers = {platform::IDCANCEL};
        QTest::mouseClick(f.window.LoadBinBtn, Qt::LeftButton);
        QCOMPARE(f.messages.shown.size(), size_t(1));
        // The size question has no "Продолжить?" line; the card's line follows it directly.
        QCOMPARE(f.messages.shown[0].text, std::string("Нестандартный объем памяти: 99 Мб\nКарта: Generic SD Reader, 99 Мбайт\n"
                                                       "Всё, что есть на карте, будет стёрто."));
        QVERIFY(f.messages.shown[0].safeDefault);
        QVERIFY(!f.opened("sdb"));
    }

    // The window's own boxes: Enter and Esc on the voices question both keep
    // the card.
    void enterAndEscKeepTheVoices() {
        const std::string twelve =
            loader::card::testing::CardImageBytes(loader::image::DeviceModel::TarvelB, std::vector<int32_t>(12, 700));
        for (const auto key : {Qt::Key_Return, Qt::Key_Escape}) {
            // Unlike the Fixture, this builds the window with the real Qt message boxes. The
            // question is then answered by a key press in a real QMessageBox.
            platform::QtMessageBox boxes;
            platform::testing::ScriptedFileDialogs dialogs;
            platform::testing::FixedTempFolder temp;
            platform::testing::FakeBlockDevices devices;
            QTemporaryDir dir;
            temp = platform::testing::FixedTempFolder((dir.path() + "/").toStdString());
            TFmain window{boxes, dialogs, temp};
            devices.devices = {cardNamed("sdb", 1000000)};
            const std::string cardFile = (dir.path() + "/sdb").toStdString();
            devices.backingFiles["sdb"] = cardFile;
            std::ofstream(cardFile, std::ios::binary) << twelve;
            // Both settings files are kept inside the temporary folder before FormCreate reads
            // them.
            window.core().settingsPath = (dir.path() + "/sndload.inf").toStdString();
            window.core().listModelsFile = (dir.path() + "/settings.ini").toStdString();
            window.cards().useDevices(devices);
            window.FormCreate();
            window.show();
            window.DevSelect->showPopup();
            window.DevSelect->setCurrentIndex(0);
            window.DevSelect->hidePopup();
            QCoreApplication::processEvents();
            const std::string image = (dir.path() + "/ready.bix").toStdString();
            std::ofstream(image, std::ios::binary) << loader::card::testing::CardImageOfSize(64 << 10);
            dialogs.openAnswers.push_back(std::vector<std::string>{image});
            QString seen;
            QTimer press;
            press.setInterval(20);
            // While the click waits, a timer finds the modal box on screen, keeps its text and
            // presses the key in it.
            connect(&press, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                seen = box->text();
                QTest::keyClick(box, key);
            });
            press.start();
            QTest::mouseClick(window.LoadBinBtn, Qt::LeftButton);
            press.stop();
            QCOMPARE(seen, QString::fromUtf8("Устройство sdb содержит голоса: 12, Тарвел-Б\n Продолжить?\n"
                                             "Карта: Generic SD Reader, 488 Мбайт\nВсё, что есть на карте, будет стёрто."));
            // After either key the card was never opened and still holds the twelve voices byte
            // for byte.
            QCOMPARE(std::count(devices.events.begin(), devices.events.end(), "open sdb"), 0);
            std::ifstream in(cardFile, std::ios::binary);
            QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), twelve);
        }
    }

    // A card that holds this very image is left alone; a voice file given
    // as an image is refused before anything is asked.
    void sameImageIsNotWrittenAndAVoiceFileIsRefused() {
        Fixture f;
        f.choose(0);
        const auto path = f.image(64 << 10);
        // The card already holds exactly the image chosen, so nothing is asked and nothing is
        // opened.
        f.file("sdb", f.contents(path));
        f.dialogs.openAnswers.push_back(std::vector<std::string>{path});
        QTest::mouseClick(f.window.LoadBinBtn, Qt::LeftButton);
        QCOMPARE(f.messages.shown.size(), size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string("На карте уже этот образ"));
        QVERIFY(!f.opened("sdb"));
        QVERIFY(f.window.LoadBinBtn->isEnabled());

        f.messages.shown.clear();
        // The mounted folder with files is set up so that a question would come if the voice file
        // got that far. The single "Ошибка" message shows it is refused first.
        f.devices.devices[1].mounts = {{"sdb1", "/media/user/CARD"}};
        f.devices.mountPointsWithFiles = {"/media/user/CARD"};
        const auto voicePath = (f.dir.path() + "/a.trv").toStdString();
        voice::WriteVoiceFile(voicePath, voice::VoiceFileHeader::ForSamples(22050, voice::VoiceEncoding::Adpcm4),
                              std::vector<uint8_t>(11025, 0x11));
        f.dialogs.openAnswers.push_back(std::vector<std::string>{voicePath});
        QTest::mouseClick(f.window.LoadBinBtn, Qt::LeftButton);
        QCOMPARE(f.messages.shown.size(), size_t(1));
        QCOMPARE(f.messages.shown[0].text.rfind("Файл не является образом карты: ", 0), size_t(0));
        QCOMPARE(f.messages.shown[0].caption, std::string("Ошибка"));
        QVERIFY(!f.opened("sdb"));
    }

    // "Вести журнал записи…" asks for its file once, when checked, and the
    // choice outlives the window; unchecked, the file is kept for next time.
    void writeLogItemAsksOnceAndIsRemembered() {
        Fixture f;
        QAction* item = f.window.actions.writeLog;
        QVERIFY(item->isCheckable() && !item->isChecked());
        QCOMPARE(item->text().remove(u'&'), QString::fromUtf8("Вести журнал записи…"));
        // Cancelled: nothing is logged.
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!loader::RememberedWriteLog(f.settingsFile()).on);

        const std::string log = (f.dir.path() + "/cards.csv").toStdString();
        f.logTo(log);
        QVERIFY(item->isChecked());
        // Two dialogs so far: the cancelled one and the one answered with cards.csv.
        QCOMPARE(f.dialogs.shown.size(), size_t(2));
        QVERIFY(f.dialogs.shown[1].filter.find("*.csv") != std::string::npos);
        QVERIFY(!f.dialogs.shown[1].overwritePrompt);  // appended to, never replaced
        // A second window is built on the same settings and started. Its item's state shows what
        // survives a restart.
        const auto restarted = [&] {
            TFmain again{f.messages, f.dialogs, f.temp};
            again.core().settingsPath = f.window.core().settingsPath;
            again.core().listModelsFile = f.settingsFile();
            again.cards().useDevices(f.devices);
            again.FormCreate();
            return again.actions.writeLog->isChecked();
        };
        QVERIFY(restarted());
        QCOMPARE(loader::RememberedWriteLog(f.settingsFile()).path, log);

        item->trigger();
        QVERIFY(!item->isChecked());
        QCOMPARE(f.dialogs.shown.size(), size_t(2));  // switching off asks nothing
        QVERIFY(!restarted());
        // Switched on again, the last file is offered.
        item->trigger();
        // The dialog opened by switching on again is pre-filled with the last log path.
        QCOMPARE(f.dialogs.shown.back().fileName, log);
    }

    // With the log on, every write from the window appends one whole line,
    // a failed one with what went wrong; with it off, none.
    void everyWriteAppendsItsLine() {
        Fixture f;
        const std::string log = (f.dir.path() + "/cards.csv").toStdString();
        f.logTo(log);
        const std::string image = f.image(64 << 10);
        const std::string sha = QCryptographicHash::hash(QByteArray::fromStdString(f.contents(image)),
                                                         QCryptographicHash::Sha256)
                                    .toHex()
                                    .toStdString();
        // The serial is set so it shows in the log line, between the model and the size.
        f.devices.devices[1].serial = "AB12";
        f.writeImage(image);
        QCOMPARE(f.messages.shown.back().text, std::string(loader::card::kCardWrittenVerified));
        // The same card again, now write-protected.
        f.file("sdb", "");
        f.devices.readOnlyWhenOpen = {"sdb"};
        f.writeImage(image);
        QCOMPARE(f.messages.shown.back().text, std::string(loader::card::kWriteProtected));

        const QStringList lines = QString::fromStdString(f.contents(log)).split('\n');
        // Split on '\n', "header\nline1\nline2\n" gives four pieces, the last one empty.
        QCOMPARE(lines.size(), 4);  // the header, two cards, the end of the last line
        QVERIFY(lines[3].isEmpty());
        QCOMPARE(lines[0].toStdString(), std::string(loader::card::kWriteLogHeader));
        // The probe result contains a comma, so it is quoted as one CSV field.
        const QString probe = QString::fromUtf8("\"настоящая, 488 Мбайт\"");
        // Every field after the time: device path, vendor, model, serial, size in bytes (1000000 ×
        // 512 = 512000000), probe, image name, SHA-256 of the image, result.
        const QString rest = "/dev/sdb,Generic,SD Reader,AB12," + QString::number(1000000ull * 512) + ",%1,ready.bix," +
                             QString::fromStdString(sha) + ",";
        // The time is ISO 8601 to the second, with Z or a ±hh:mm offset.
        const QRegularExpression time("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d),");
        for (const QString& line : {lines[1], lines[2]}) QVERIFY2(time.match(line).hasMatch(), qPrintable(line));
        // section(',', 1) drops the time and keeps everything from the second field on.
        QCOMPARE(lines[1].section(',', 1), rest.arg(probe) + QString::fromUtf8("записано и проверено"));
        // The refused write has an empty probe field and ends with the reason.
        QCOMPARE(lines[2].section(',', 1),
                 rest.arg(QString()) + QString::fromUtf8("не записано: ") + loader::card::kWriteProtected);

        // Switched off, the log is left as it is.
        f.window.actions.writeLog->trigger();
        f.devices.readOnlyWhenOpen.clear();
        f.writeImage(image);
        QCOMPARE(f.messages.shown.back().text, std::string(loader::card::kCardWrittenVerified));
        // Still four pieces: the third write added no line once the log was off.
        QCOMPARE(QString::fromStdString(f.contents(log)).split('\n').size(), 4);
    }

    // A log path that is a link, a FIFO or a folder is never written through:
    // the user is told once, and the card is written all the same.
    void unusableLogIsToldAndTheCardIsWritten() {
        struct Case {
            const char* what;
            std::function<void(const std::string& log, const std::string& target)> make;
        };
        const Case cases[] = {
            {"link", [](const std::string& log, const std::string& target) {
                 // The link points to a real file, which must still be empty afterwards, so
                 // nothing was written through the link.
                 std::ofstream{target};
                 QVERIFY(::symlink(target.c_str(), log.c_str()) == 0);
             }},
            {"FIFO", [](const std::string& log, const std::string&) { QVERIFY(::mkfifo(log.c_str(), 0600) == 0); }},
            {"folder", [](const std::string& log, const std::string&) { QVERIFY(::mkdir(log.c_str(), 0700) == 0); }},
        };
        for (const auto& c : cases) {
            Fixture f;
            const std::string log = (f.dir.path() + "/cards.csv").toStdString();
            const std::string target = (f.dir.path() + "/elsewhere.csv").toStdString();
            c.make(log, target);
            f.logTo(log);
            const std::string image = f.image(64 << 10);
            f.writeImage(image);
            // Exactly two messages: the log complaint, then the write's own result.
            QVERIFY2(f.messages.shown.size() == 2, c.what);
            QCOMPARE(f.messages.shown[0].text.rfind("Журнал записи: " + log + ": ", 0), size_t(0));
            QCOMPARE(f.messages.shown[1].text, std::string(loader::card::kCardWrittenVerified));
            // The card's first 64 KiB match the image, so the write went ahead despite the log.
            QVERIFY2(f.contents(f.devices.backingFiles["sdb"]).compare(0, 64 << 10, f.contents(image)) == 0, c.what);
            QVERIFY2(f.contents(target).empty(), c.what);
        }
    }

    // Pictures for the documentation, when a folder for them is given.
    void screenshots() {
        const QString folder = qEnvironmentVariable("CARD_SCREENSHOT_DIR");
        // Runs only when the folder is given; otherwise it is skipped.
        if (folder.isEmpty()) QSKIP("CARD_SCREENSHOT_DIR not set");
        // "-2x" and the like, for pictures at another scale.
        const QString suffix = qEnvironmentVariable("CARD_SCREENSHOT_SUFFIX");
        const auto picture = [&](const char* name) { return folder + "/" + name + suffix + ".png"; };
        Fixture f;
        auto& w = f.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The empty window: no voice, no card.
        f.devices.devices.clear();
        w.actions.refreshCards->trigger();
        QVERIFY(w.grab().save(picture("loader-empty")));
        f.devices.devices = {cardNamed("sdb", 3997696), cardNamed("mmcblk0", 1984512)};
        f.devices.devices[0].mounts = {{"sdb1", "/media/user/CARD"}};
        std::vector<std::string> voices;
        for (const char* name : {"чайка.trv", "кукушка.trv", "соловей.trv", "дятел.trv", "ворона.trv"}) {
            const auto path = (f.dir.path() + "/" + QString::fromUtf8(name)).toStdString();
            voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(44100, voice::VoiceEncoding::Adpcm4),
                                  std::vector<uint8_t>(22050, 0x11));
            voices.push_back(path);
        }
        f.dialogs.openAnswers.push_back(voices);
        QTest::mouseClick(w.B_add, Qt::LeftButton);
        f.choose(1);
        QVERIFY(w.grab().save(picture("loader-card")));

        // The menu "Карта" open over the window, as the screen shows it.
        QAction* cardTitle = w.MainMenu->actions().at(2);
        w.MainMenu->setActiveAction(cardTitle);
        QMenu* cardMenu = cardTitle->menu();
        QTRY_VERIFY(cardMenu->isVisible());
        QImage withMenu = w.grab().toImage();
        {
            QPainter painter(&withMenu);
            // The open menu is its own popup window, so grabbing the main window leaves it out. It
            // is painted in at its screen position, mapped into the window.
            painter.drawPixmap(w.mapFromGlobal(cardMenu->pos()), cardMenu->grab());
        }
        QVERIFY(withMenu.save(picture("loader-menu")));
        cardMenu->hide();

        // The bar counts what the card has taken, a flush every 8 MiB: three
        // of them, so that it is seen on its way.
        f.dialogs.openAnswers.push_back(std::vector<std::string>{f.image(24 << 20)});
        f.devices.beforeWrite = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        bool saved = false;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, [&] {
            // Saves one picture, the first time the bar reaches 40% of its maximum while the job
            // runs: value × 5 ≥ maximum × 2.
            if (saved || !w.core().jobRunning() || w.progressb1->value() * 5 < w.progressb1->maximum() * 2) return;
            saved = w.grab().save(picture("loader-card-writing"));
        });
        look.start();
        QTest::mouseClick(w.LoadBinBtn, Qt::LeftButton);
        QVERIFY(saved);
    }
};

// Creates the application and runs every private slot of CardWindowTest, each data row once.
QTEST_MAIN(CardWindowTest)
#include "card_window_test.moc"
