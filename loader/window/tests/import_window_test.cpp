// "Добавить голоса из образа..." and "Добавить голоса с карты" in the real
// main window, offscreen: the table's context menu, scripted dialogs and
// boxes, a file standing in for the card.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <thread>

#include "loader/card/voice_import.h"
#include "loader/image/card_builder.h"
#include "loader/window/card_window.h"
#include "loader/window/import_window.h"
#include "loader/window/loader_window.h"
#include "loader/window/tests/window_fixture.h"
#include "platform/testing/fake_block_devices.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

using loader::TFmain;

namespace {

// Turns a UTF-8 literal into a QString, so texts with Cyrillic letters compare equal to what the
// widgets show.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Menu texts without their mnemonic marks.
QString plain(QString text) { return text.remove('&'); }

}  // namespace

// Drives the main window offscreen through its table menu, with scripted answers queued before
// each action. Each answer queue (messages, open, save and folder dialogs) is consumed in order,
// so a test that queues too few answers sees the scripted defaults.
class ImportWindowTest : public QObject {
    Q_OBJECT

    struct Fixture : loader::testing::WindowFixture {

        // Builds one fake removable USB device of 40960 sectors, backed by a file in the fixture's
        // folder. It points the file dialogs' last folder at that folder and hands the devices to
        // the card window and the fixed clock to the imports. start() is called only after all of
        // these fakes are in place.
        Fixture() {
            temp = platform::testing::FixedTempFolder((dir.path() + "/").toStdString());
            platform::BlockDevice card;
            card.name = "sdb";
            card.path = "/dev/sdb";
            card.sectors = 40960;
            card.removable = true;
            card.transport = "usb";
            devices.devices = {card};
            devices.backingFiles["sdb"] = path("sdb");
            // The temporary stream creates the backing file empty, or truncates it, so a fresh
            // fixture starts with a card that holds nothing.
            std::ofstream(devices.backingFiles["sdb"]);
            // path("") is the folder with a trailing slash; voicesOfAnImageFileJoinTheTable
            // expects this same string as the folder dialog's initial folder.
            dialogs.last = path("");
            window.cards().useDevices(devices);
            window.imports().useClock(clock);
            start();
        }
        // Plain concatenation onto the folder plus "/", so an empty name yields the folder itself
        // with its slash.
        std::string path(const std::string& name) const { return (dir.path() + "/").toStdString() + name; }
        // A card image of voices of these sample counts, built for the model.
        std::string image(const std::string& name, const std::vector<int32_t>& samples, loader::DeviceModel model) {
            // Each voice k is written as a Pcm8 file v<k>.trv whose sample bytes all equal k+1,
            // and is listed under a Cyrillic display name with index k. The builder reports into a
            // local scripted box, so a failed build shows nothing and only returns an empty
            // string, which callers check.
            std::vector<loader::image::VoiceSource> voices;
            for (std::size_t k = 0; k < samples.size(); ++k) {
                const std::string voice = path("v" + std::to_string(k) + ".trv");
                voice::WriteVoiceFile(voice, voice::VoiceFileHeader::ForSamples(samples[k], voice::VoiceEncoding::Pcm8),
                                      std::vector<uint8_t>(std::size_t(samples[k]), uint8_t(k + 1)));
                voices.push_back({"Голос " + std::to_string(k) + ".trv", voice});
            }
            platform::testing::ScriptedMessageBox box;
            loader::image::CardImageBuilder builder(box);
            const std::string image = path(name);
            if (!builder.BuildCardImage(image, voices, model)) return {};
            return image;
        }
        // Copies the image over the backing file, then sizes the file to 40960 × 512 = 20,971,520
        // bytes so it matches the fake device's sector count. The image stays at offset 0 and the
        // rest is padding.
        void cardHolds(const std::string& imagePath) {
            std::filesystem::copy_file(imagePath, devices.backingFiles["sdb"],
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::resize_file(devices.backingFiles["sdb"], 40960ull * 512);
        }
        // Opens the device list, picks entry 0 (the only device, sdb) and closes it as a user
        // would. The event pass lets signals from the selection reach the window before the test
        // goes on.
        void chooseCard() {
            window.DevSelect->showPopup();
            window.DevSelect->setCurrentIndex(0);
            window.DevSelect->hidePopup();
            QCoreApplication::processEvents();
        }
        // Chooses a command of the table's menu, as the user does.
        void choose(QAction* command) {
            // Emitting aboutToShow first lets the menu refresh which commands are enabled, as
            // opening it would; without it the enabled check could see a stale state.
            emit window.imports().menu()->aboutToShow();
            QVERIFY(command->isEnabled());
            command->trigger();
        }
        // Starts at row 1: row 0 holds no voice, and an empty table reports RowCount() == 1.
        QStringList names() {
            QStringList out;
            for (int r = 1; r < window.core().table.RowCount(); ++r)
                out << QString::fromStdString(window.core().table.cell(r, loader::ColFileName));
            return out;
        }
    };

private slots:
    void contextMenuOffersBothCommands() {
        Fixture f;
        auto& w = f.window;
        auto& imports = w.imports();
        QCOMPARE(w.sgrid->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(plain(imports.fromImage()->text()), q("Добавить голоса из образа..."));
        QCOMPARE(plain(imports.fromCard()->text()), q("Добавить голоса с карты"));
        // The menu key and Shift+F10 open it from the keyboard; the card's
        // command waits for a card to be chosen.
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
            QTest::keyClick(w.sgrid, key, modifiers);
            QVERIFY(imports.menu()->isVisible());
            QVERIFY(imports.fromImage()->isEnabled());
            QVERIFY(!imports.fromCard()->isEnabled());
            imports.menu()->close();
        }
        // Once the device is chosen, the same menu enables the card command.
        f.chooseCard();
        QTest::keyClick(w.sgrid, Qt::Key_Menu);
        QVERIFY(imports.fromCard()->isEnabled());
        imports.menu()->close();
    }

    void voicesOfAnImageFileJoinTheTable() {
        Fixture f;
        auto& w = f.window;
        // Three voices of 1000, 600 and 2500 samples for the second model, so the table's model
        // must change on import.
        const std::string image = f.image("birds.bix", {1000, 600, 2500}, loader::DeviceModel::TarvelB);
        QVERIFY(!image.empty());
        // One voice in the table already: the new ones come after it.
        const std::string earlier = f.path("earlier.trv");
        voice::WriteVoiceFile(earlier, voice::VoiceFileHeader::ForSamples(100, voice::VoiceEncoding::Pcm8),
                              std::vector<uint8_t>(100, 1));
        // One voice added through the add button makes the table differ from any saved list, which
        // is what triggers the save question later.
        f.dialogs.openAnswers.push_back(std::vector<std::string>{earlier});
        QTest::mouseClick(w.B_add, Qt::LeftButton);
        QVERIFY(w.RadioButtonTA->isChecked());

        // With this folder already present the suggestion moves on to the " (2)" name, which is
        // then checked as the folder dialog's file name.
        std::filesystem::create_directory(f.path("birds 2024-05-17"));  // taken: the next name is offered
        f.dialogs.openAnswers.push_back(std::vector<std::string>{image});
        f.dialogs.folderAnswers.push_back(f.path("birds 2024-05-17 (2)"));
        // The voice added by hand is not kept in a list: asked first, "Нет".
        f.messages.answers = {platform::IDNO};
        f.choose(w.imports().fromImage());

        QCOMPARE(f.messages.shown.size(), size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string("Сохранить изменения в списке?"));
        // Three dialogs in order: the earlier add dialog, the image open dialog (index 1) and the
        // folder dialog (index 2).
        QCOMPARE(f.dialogs.shown.size(), size_t(3));
        QCOMPARE(f.dialogs.shown[1].filter, std::string("*.bix; *.bie; *.bin|*.bix; *.bie; *.bin"));
        QCOMPARE(f.dialogs.shown[2].title, std::string("Папка для голосов"));
        QCOMPARE(f.dialogs.shown[2].initialDir, f.path(""));
        QCOMPARE(f.dialogs.shown[2].fileName, std::string("birds 2024-05-17 (2)"));
        // The names the card's menu showed come with the voices.
        QCOMPARE(f.names(), QStringList({"earlier.trv", "Голос 0 [01].trv", "Голос 1 [02].trv", "Голос 2 [03].trv"}));
        QCOMPARE(w.core().table.voice(2).path, f.path("birds 2024-05-17 (2)/Голос 0 [01].trv"));
        // Row 4 is the third imported voice, so its length is the 2500 samples it was built with.
        QCOMPARE(w.core().table.voice(4).dataLength, 2500);
        QCOMPARE(w.core().Row(), 4);  // the last voice added is selected, as after "Добавить"
        // The table takes the image's model.
        QVERIFY(w.RadioButtonTB->isChecked());
        QVERIFY(w.oledscreen->isVisible());
        // Besides the voices, the import leaves a voices.txt and a picture per voice in the chosen
        // folder.
        QVERIFY(std::filesystem::exists(f.path("birds 2024-05-17 (2)/voices.txt")));
        QVERIFY(std::filesystem::exists(f.path("birds 2024-05-17 (2)/Голос 2 [03].png")));
        QVERIFY(w.B_add->isEnabled() && w.SaveBinBtn->isEnabled());
    }

    void voicesOfTheChosenCardJoinTheTable() {
        Fixture f;
        auto& w = f.window;
        // The card holds an image of the first model while the table is switched to the second, so
        // taking the card's voices is a model change.
        f.cardHolds(f.image("card.bix", {700, 1300}, loader::DeviceModel::TarvelA));
        w.RadioButtonTB->setChecked(true);
        w.RadioGroup1Click();
        f.chooseCard();
        f.dialogs.folderAnswers.push_back(f.path("from card"));
        // Another model is a change of the table too: asked first, "Нет".
        f.messages.answers = {platform::IDNO};
        f.choose(w.imports().fromCard());
        QCOMPARE(f.messages.shown.size(), size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string("Сохранить изменения в списке?"));
        // The suggested folder is the device name followed by the fixed clock's day.
        QCOMPARE(f.dialogs.shown.back().fileName, std::string("sdb 2024-05-17"));
        QCOMPARE(f.names(), QStringList({"01.trv", "02.trv"}));
        QVERIFY(w.RadioButtonTA->isChecked());
        QVERIFY(!w.oledscreen->isVisible());
        // Read, never opened for writing.
        QVERIFY(std::count(f.devices.events.begin(), f.devices.events.end(), "look sdb") >= 1);
        QVERIFY(std::count(f.devices.events.begin(), f.devices.events.end(), "open sdb") == 0);
    }

    // Voices of an image over edits not kept in a list: Отмена (or Esc)
    // leaves the window as it was, before any dialog; Да saves the list first.
    void importOverUnsavedEditsAsksFirst() {
        Fixture f;
        auto& w = f.window;
        const std::string image = f.image("birds.bix", {1000}, loader::DeviceModel::TarvelB);
        const std::string earlier = f.path("earlier.trv");
        voice::WriteVoiceFile(earlier, voice::VoiceFileHeader::ForSamples(100, voice::VoiceEncoding::Pcm8),
                              std::vector<uint8_t>(100, 1));
        f.dialogs.openAnswers.push_back(std::vector<std::string>{earlier});
        QTest::mouseClick(w.B_add, Qt::LeftButton);
        // Remembered so the Отмена branch can prove that no further dialog appeared.
        const std::size_t dialogsBefore = f.dialogs.shown.size();

        f.messages.answers = {platform::IDCANCEL};
        f.choose(w.imports().fromImage());
        QCOMPARE(f.messages.shown.size(), size_t(1));
        // The save question offers three buttons; Отмена must leave the names, model and modified
        // state untouched.
        QCOMPARE(f.messages.shown[0].buttons, platform::Buttons::YesNoCancel);
        QCOMPARE(f.dialogs.shown.size(), dialogsBefore);
        QCOMPARE(f.names(), QStringList({"earlier.trv"}));
        QVERIFY(w.RadioButtonTA->isChecked());
        QVERIFY(w.tableModified());

        f.messages.answers = {platform::IDYES};
        f.dialogs.saveAnswers.push_back(f.path("kept.txt"));
        f.dialogs.openAnswers.push_back(std::vector<std::string>{image});
        f.dialogs.folderAnswers.push_back(f.path("birds"));
        f.choose(w.imports().fromImage());
        // Counts are cumulative: the second question joins the first one.
        QCOMPARE(f.messages.shown.size(), size_t(2));
        std::ifstream kept(f.path("kept.txt"), std::ios::binary);
        // The kept list holds the earlier voice's name with a CRLF line end, written before any
        // import dialog opened.
        QCOMPARE(std::string(std::istreambuf_iterator<char>(kept), {}), std::string("earlier.trv\r\n"));
        QCOMPARE(f.names(), QStringList({"earlier.trv", "Голос 0 [01].trv"}));
        QVERIFY(w.RadioButtonTB->isChecked());
        // Saving covers only the state before the import, so the table counts as modified again
        // afterwards.
        QVERIFY2(w.tableModified(), "the imported voices are not in the list");
    }

    void damagedImageIsToldBeforeAFolderIsAsked() {
        Fixture f;
        auto& w = f.window;
        const std::string image = f.image("cut.bix", {1000}, loader::DeviceModel::TarvelA);
        // Cutting the file to 20000 bytes truncates the image, which must be reported right after
        // the open dialog.
        std::filesystem::resize_file(image, 20000);
        f.dialogs.openAnswers.push_back(std::vector<std::string>{image});
        f.choose(w.imports().fromImage());
        QCOMPARE(f.messages.shown.size(), size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string("Образ повреждён: образ обрезан"));
        QCOMPARE(f.messages.shown[0].caption, std::string("Ошибка"));
        // The open dialog is the only one shown; no folder is asked for a damaged image.
        QCOMPARE(f.dialogs.shown.size(), size_t(1));  // no folder dialog
        // A card without an image says so.
        std::ofstream(f.devices.backingFiles["sdb"], std::ios::binary) << std::string(512 * 100, '\0');
        f.chooseCard();
        f.choose(w.imports().fromCard());
        QCOMPARE(f.messages.shown.back().text, std::string("На карте нет образа"));
        QCOMPARE(f.names(), QStringList());
    }

    void escStopsTheExtractionAndLeavesNothing_data() {
        // false presses Esc on the table; true clicks the cancel button beside the bar.
        QTest::addColumn<bool>("button");
        QTest::newRow("Esc") << false;
        QTest::newRow("Отмена") << true;
    }

    // Esc, or "Отмена" beside the bar, stops the extraction.
    void escStopsTheExtractionAndLeavesNothing() {
        QFETCH(bool, button);
        Fixture f;
        auto& w = f.window;
        // 9 << 20 = 9,437,184 one-byte samples, about 9 MiB, which still fits the 20 MiB card but
        // needs many reads.
        f.cardHolds(f.image("big.bix", {9 << 20}, loader::DeviceModel::TarvelA));
        f.chooseCard();
        const std::string folder = f.path("voices");
        f.dialogs.folderAnswers.push_back(folder);
        // Each read takes a while, as on a slow card.
        f.devices.beforeRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
        // commandsHeld starts true and stays true only if every tick during the job saw the add
        // and list buttons disabled; busyShown latches on the first tick that sees the status text
        // and the cancel button together.
        bool busyShown = false, commandsHeld = true;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, [&] {
            if (!w.core().jobRunning()) return;
            busyShown = busyShown || (w.StaticT2->isVisible() && w.StaticT2->text() == q("Извлечение голосов...") &&
                                      w.B_cancel->isVisible());
            commandsHeld = commandsHeld && !w.B_add->isEnabled() && !w.GetListBtn->isEnabled();
            // Cancelling waits until the busy state is visible, so the test proves cancellation
            // works once it is on view; every later tick cancels again while the job still runs.
            if (!busyShown) return;
            if (button) QTest::mouseClick(w.B_cancel, Qt::LeftButton);
            else QTest::keyClick(w.sgrid, Qt::Key_Escape);
        });
        look.start();
        // The checks below assume the command returns once the job has ended; the timer's ticks
        // run in the meantime.
        f.choose(w.imports().fromCard());
        QVERIFY(busyShown);
        QVERIFY(commandsHeld);
        QCOMPARE(f.messages.shown.size(), size_t(0));
        // A stopped extraction leaves no folder and no rows behind.
        QVERIFY(!std::filesystem::exists(folder));
        QCOMPARE(f.names(), QStringList());
        QVERIFY(!w.StaticT2->isVisible());
        QVERIFY(!w.core().jobRunning());
        QVERIFY(w.B_add->isEnabled());
    }

    // The first free name is the device name plus the day; with that name taken by a folder and
    // the " (2)" name taken by a plain file, the result is " (3)", so files count as taken too.
    void suggestedFolderIsNew() {
        QTemporaryDir dir;
        const std::string parent = dir.path().toStdString();
        const platform::LocalDate day{2024, 1, 2};
        QCOMPARE(loader::card::VoiceImport::SuggestedFolderName(parent, "sdb", day), std::string("sdb 2024-01-02"));
        std::filesystem::create_directory(parent + "/sdb 2024-01-02");
        std::ofstream(parent + "/sdb 2024-01-02 (2)");
        QCOMPARE(loader::card::VoiceImport::SuggestedFolderName(parent, "sdb", day), std::string("sdb 2024-01-02 (3)"));
    }

    // A picture for the documentation, when a folder for it is given: the
    // table's menu over a few voices.
    void screenshots() {
        const QString folder = qEnvironmentVariable("IMPORT_SCREENSHOT_DIR");
        // Runs only when the environment names a folder for the picture.
        if (folder.isEmpty()) QSKIP("IMPORT_SCREENSHOT_DIR not set");
        Fixture f;
        auto& w = f.window;
        std::vector<std::string> voices;
        for (const char* name : {"чайка.trv", "кукушка.trv", "соловей.trv"}) {
            const auto path = f.path(name);
            voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(44100, voice::VoiceEncoding::Adpcm4),
                                  std::vector<uint8_t>(22050, 0x11));
            voices.push_back(path);
        }
        f.dialogs.openAnswers.push_back(voices);
        QTest::mouseClick(w.B_add, Qt::LeftButton);
        f.chooseCard();
        // The offscreen screen is small: the menu keeps to it.
        w.move(0, 0);
        w.sgrid->setFocus();
        QTest::keyClick(w.sgrid, Qt::Key_Menu);
        QMenu* menu = w.imports().menu();
        QVERIFY(menu->isVisible());
        menu->setActiveAction(w.imports().fromImage());
        // The menu is a window of its own: drawn onto the window's picture
        // where it stands, in device pixels.
        QImage picture = w.grab().toImage();
        // The grab is in device pixels; setting the ratio to 1 makes the painter work in those
        // pixels too, so the menu's logical position is scaled by the ratio. With ratio 2, a menu
        // at window point (40, 30) is drawn at (80, 60).
        const qreal scale = picture.devicePixelRatio();
        picture.setDevicePixelRatio(1);
        QImage shown = menu->grab().toImage();
        shown.setDevicePixelRatio(1);
        {
            QPainter painter(&picture);
            // The menu's global position is mapped into window coordinates before scaling, because
            // the menu is a separate top-level window.
            painter.drawImage(w.mapFromGlobal(menu->pos()) * scale, shown);
        }
        menu->close();
        // Fails the test if the picture cannot be written to the given folder.
        QVERIFY(picture.save(folder + "/loader-voices-from-image.png"));
    }
};

QTEST_MAIN(ImportWindowTest)
#include "import_window_test.moc"
