// The loader window from the keyboard alone, its edits undone and done again,
// several rows selected and dragged; offscreen, dialogs and boxes answer by
// script, files stand in for the cards.
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QAccessible>
#include <QGroupBox>
#include <QProgressBar>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <memory>

#include "loader/listening/listening.h"
#include "loader/window/card_window.h"
#include "loader/window/file_drop.h"
#include "loader/window/loader_window.h"
#include "loader/window/tests/window_fixture.h"
#include "loader/window/voice_cell_delegate.h"
#include "platform/testing/accessible_controls.h"
#include "platform/testing/fake_block_devices.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/recording_sound_output.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "platform/ui/latin_mnemonics.h"
#include "voice/voice_file.h"

using loader::TFmain;

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

void press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(to, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
}

// Alt with a letter of a Cyrillic mnemonic.
void alt(char16_t letter) {
    const auto key = Qt::Key(QChar(letter).toUpper().unicode());
    for (const auto action : {QTest::Press, QTest::Release})
        QTest::sendKeyEvent(action, focused(), key, QString(QChar(letter)), Qt::AltModifier);
    QCoreApplication::processEvents();
}

// Alt with the Latin character of a key, as the Latin layout reports it.
void altLatin(char16_t character) {
    const auto key = Qt::Key(QChar(character).toUpper().unicode());
    for (const auto action : {QTest::Press, QTest::Release})
        QTest::sendKeyEvent(action, focused(), key, QString(QChar(character)), Qt::AltModifier);
    QCoreApplication::processEvents();
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    // A window with voices a … e, a card chosen and listening through a
    // recording output: every control is enabled.
    struct Fixture : loader::testing::WindowFixture {

        explicit Fixture(int voices = 5) {
            platform::BlockDevice card;
            card.name = "sdb";
            card.path = "/dev/sdb";
            card.sectors = 1000000;
            card.removable = true;
            card.transport = "usb";
            devices.devices = {card};
            devices.backingFiles["sdb"] = (dir.path() + "/sdb").toStdString();
            std::ofstream(devices.backingFiles["sdb"]);
            window.cards().useDevices(devices);
            window.setSoundOutput(sound);
            start();
            // Chosen with the keys while the list is closed.
            window.DevSelect->setCurrentIndex(0);
            emit window.DevSelect->activated(0);
            if (voices > 0) add(voices);
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
        void add(int count) {
            std::vector<std::string> files;
            for (int i = 0; i < count; ++i) {
                const auto path = (dir.path() + "/" + QChar('a' + i) + ".trv").toStdString();
                voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(22050 * (i + 1),
                                                                              voice::VoiceEncoding::Adpcm4),
                                      std::vector<uint8_t>(std::size_t(11025 * (i + 1)), 0x11));
                files.push_back(path);
            }
            dialogs.openAnswers.push_back(files);
            window.B_addClick();
        }
        QStringList rows() {
            QStringList out;
            for (int r = 0; r < window.sgrid->model()->rowCount(); ++r)
                out << window.sgrid->model()->index(r, loader::ColNumber).data().toString() + " " +
                           window.sgrid->model()->index(r, loader::ColFileName).data().toString();
            return out;
        }
        QStringList names() {
            QStringList out;
            for (const QString& row : rows()) out << row.section(' ', 1);
            return out;
        }
    };

private slots:
    // Tab and Shift+Tab, pressed round the whole window with every control
    // enabled, stop at each control in the order they stand and nowhere
    // else; the model buttons are one stop, the checked one.
    void tabWalksEveryControlInOrder() {
        Fixture f;
        auto& w = f.window;
        const QList<QWidget*> expected = {w.B_add,     w.B_del,         w.B_delall,   w.B_play, w.GetListBtn,
                                          w.SaveListBtn, w.sgrid,       w.DevSelect,  w.RadioButtonTA,
                                          w.B_rec,     w.LoadBinBtn,    w.SaveBinBtn};
        for (QWidget* control : expected) QVERIFY2(control->isEnabled(), control->metaObject()->className());
        w.B_add->setFocus();
        for (const bool forward : {true, false}) {
            QList<QWidget*> chain{focused()};
            for (qsizetype i = 1; i <= expected.size(); ++i) {
                press(focused(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
                chain << focused();
            }
            QList<QWidget*> want = expected;
            if (!forward) std::reverse(want.begin() + 1, want.end());
            want << want.front();  // round, not stuck
            QCOMPARE(chain, want);
        }
        QTest::mouseClick(w.RadioButtonTB, Qt::LeftButton);
        w.B_rec->setFocus();
        press(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), w.RadioButtonTB);
    }

    // The arrows switch the model as a click does.
    void arrowsSwitchTheModel() {
        Fixture f;
        auto& w = f.window;
        w.RadioButtonTA->setFocus();
        press(w.RadioButtonTA, Qt::Key_Down);
        QVERIFY(w.RadioButtonTB->isChecked());
        QVERIFY(w.oledscreen->isVisible());
        press(focused(), Qt::Key_Up);
        QVERIFY(w.RadioButtonTA->isChecked());
        QVERIFY(!w.oledscreen->isVisible());
    }

    // Tab and Ctrl+Tab leave the table, Shift+Tab goes back; the arrows walk
    // it, Ctrl with them moves the voice, Space switches listening.
    void theTableIsNoTrap() {
        Fixture f;
        auto& w = f.window;
        w.sgrid->setFocus();
        press(w.sgrid, Qt::Key_Tab);
        QCOMPARE(focused(), w.DevSelect);
        w.sgrid->setFocus();
        press(w.sgrid, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(focused(), w.DevSelect);
        w.sgrid->setFocus();
        press(w.sgrid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(focused(), w.SaveListBtn);
        w.sgrid->setFocus();
        press(w.sgrid, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), w.SaveListBtn);

        w.sgrid->setFocus();
        press(w.sgrid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(w.core().Row(), 1);
        press(w.sgrid, Qt::Key_Down);
        QCOMPARE(w.core().Row(), 2);
        press(w.sgrid, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f.names().mid(0, 3), (QStringList{"a.trv", "c.trv", "b.trv"}));
        QCOMPARE(w.core().Row(), 3);

        press(w.sgrid, Qt::Key_Space);
        QVERIFY(w.listening()->On());
        QCOMPARE(f.sound.played.size(), std::size_t(1));
        press(w.sgrid, Qt::Key_Up);  // listening follows the selection
        QCOMPARE(f.sound.played.size(), std::size_t(2));
        press(w.sgrid, Qt::Key_Space);
        QVERIFY(!w.listening()->On());
        QCOMPARE(focused(), w.sgrid);
    }

    // Insert adds, Delete removes the selected rows, Ctrl+Shift+Delete
    // clears; Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) take each back and do it
    // again, with numbers, totals and commands following.
    void keysEditAndUndo() {
        Fixture f;
        auto& w = f.window;
        const QString fullTotal = w.L_list2->text();
        w.sgrid->setFocus();
        press(w.sgrid, Qt::Key_Home, Qt::ControlModifier);
        press(w.sgrid, Qt::Key_Down);
        press(w.sgrid, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(w.core().SelectedRows(), (std::vector<int>{2, 3}));
        QVERIFY(loader::VoiceCellDelegate::isBold(w.core(), 2) && loader::VoiceCellDelegate::isBold(w.core(), 3));

        press(w.sgrid, Qt::Key_Delete);
        QCOMPARE(f.rows(), (QStringList{"01 a.trv", "02 d.trv", "03 e.trv"}));
        QCOMPARE(w.core().Row(), 2);
        QVERIFY(w.L_list2->text() != fullTotal);

        press(w.sgrid, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(f.rows().isEmpty());
        QVERIFY(!w.B_del->isEnabled() && !w.SaveBinBtn->isEnabled() && !w.B_play->isEnabled());
        QCOMPARE(w.L_list2->text(), QString("0"));

        press(focused(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.rows(), (QStringList{"01 a.trv", "02 d.trv", "03 e.trv"}));
        QVERIFY(w.B_del->isEnabled() && w.SaveBinBtn->isEnabled() && w.B_rec->isEnabled());
        press(focused(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.rows(), (QStringList{"01 a.trv", "02 b.trv", "03 c.trv", "04 d.trv", "05 e.trv"}));
        QCOMPARE(w.L_list2->text(), fullTotal);
        QCOMPARE(w.core().SelectedRows(), (std::vector<int>{2, 3}));
        QCOMPARE(w.sgrid->selectionModel()->selectedRows().size(), 2);

        press(focused(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.rows().size(), 3);
        press(focused(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(f.rows().isEmpty());

        f.dialogs.openAnswers.push_back(std::nullopt);
        press(focused(), Qt::Key_Insert);
        QCOMPARE(f.dialogs.shown.size(), std::size_t(2));
        QCOMPARE(f.dialogs.shown.back().filter, std::string("*.trv|*.trv"));
        QVERIFY(f.messages.shown.empty());
    }

    // Alt with the underlined letter presses the button or moves to the list
    // its label names.
    void mnemonicsReachTheirControls() {
        Fixture f;
        auto& w = f.window;
        w.sgrid->setFocus();
        alt(u'у');
        QCOMPARE(focused(), w.DevSelect);
        alt(u'б');
        QTRY_VERIFY(w.RadioButtonTB->isChecked());
        QVERIFY(w.oledscreen->isVisible());
        alt(u'а');
        QTRY_VERIFY(w.RadioButtonTA->isChecked());
        f.dialogs.openAnswers.push_back(std::nullopt);
        alt(u'п');
        QTRY_COMPARE(f.dialogs.shown.size(), std::size_t(2));  // the list dialog
        QCOMPARE(f.dialogs.shown.back().filter, std::string("*.pls; *.txt|*.pls; *.txt|Все файлы|*.*"));
        alt(u'с');
        QTRY_COMPARE(f.dialogs.shown.size(), std::size_t(3));
        QCOMPARE(f.dialogs.shown.back().title, std::string("Сохранение списка"));
        alt(u'о');
        QTRY_COMPARE(f.dialogs.shown.size(), std::size_t(4));
        QCOMPARE(f.dialogs.shown.back().filter, std::string("*.bix|*.bix"));
        alt(u'л');
        QTRY_COMPARE(f.dialogs.shown.size(), std::size_t(5));
        QCOMPARE(f.dialogs.shown.back().filter, std::string("*.bin; *.bie;*.bix|*.bin; *.bie;*.bix"));
    }

    // Under the Latin layout the keys of the mnemonics report Latin
    // characters; each still reaches its control, the menus and their items
    // too: Alt+E is the key of "у", Alt+, of "б", Alt+A opens "Файл", and L
    // (the key of "д") picks "Добавить голоса…" in it.
    void latinLayoutMnemonicsReachTheirControls() {
        Fixture f;
        auto& w = f.window;
        w.sgrid->setFocus();
        altLatin(u'e');
        QCOMPARE(focused(), w.DevSelect);
        altLatin(u',');
        QTRY_VERIFY(w.RadioButtonTB->isChecked());
        QVERIFY(w.oledscreen->isVisible());
        altLatin(u'f');
        QTRY_VERIFY(w.RadioButtonTA->isChecked());
        f.dialogs.openAnswers.push_back(std::nullopt);
        altLatin(u'g');
        QTRY_COMPARE(f.dialogs.shown.size(), std::size_t(2));
        QCOMPARE(f.dialogs.shown.back().filter, std::string("*.pls; *.txt|*.pls; *.txt|Все файлы|*.*"));
        altLatin(u'c');
        QTRY_COMPARE(f.dialogs.shown.size(), std::size_t(3));
        QCOMPARE(f.dialogs.shown.back().title, std::string("Сохранение списка"));
        altLatin(u'k');
        QTRY_COMPARE(f.dialogs.shown.size(), std::size_t(4));
        QCOMPARE(f.dialogs.shown.back().filter, std::string("*.bin; *.bie;*.bix|*.bin; *.bie;*.bix"));

        QAction* file = w.MainMenu->actions().at(0);
        altLatin(u'a');
        QTRY_VERIFY(QApplication::activePopupWidget() == file->menu());
        QCOMPARE(w.MainMenu->activeAction(), file);
        f.dialogs.openAnswers.push_back(std::nullopt);
        QTest::keyClick(file->menu(), Qt::Key_L);
        QTRY_COMPARE(f.dialogs.shown.size(), std::size_t(5));
        QCOMPARE(f.dialogs.shown.back().filter, std::string("*.trv|*.trv"));
        QVERIFY(!file->menu()->isVisible());
    }

    // With both layouts configured, Qt reports a key pressed under the
    // Russian layout as both characters, and a mnemonic and its Latin twin
    // then match one press at once: Qt calls that ambiguous and would only
    // move the focus. Either way round the press acts.
    void aPressMatchingBothLayoutsStillActs() {
        Fixture f;
        auto& w = f.window;
        QShortcut* twin = nullptr;
        for (QShortcut* shortcut : w.RadioButtonTB->findChildren<QShortcut*>())
            if (shortcut->key() == QKeySequence(Qt::ALT | Qt::Key_Comma)) twin = shortcut;
        QVERIFY(twin);
        emit twin->activatedAmbiguously();
        QTRY_VERIFY(w.RadioButtonTB->isChecked());
        QShortcutEvent native(QKeySequence(Qt::ALT | Qt::Key(u'А')), 0, true);
        QCoreApplication::sendEvent(w.RadioButtonTA, &native);
        QTRY_VERIFY(w.RadioButtonTA->isChecked());
    }

    // No key acts on two things: every Alt key of the window (mnemonics of
    // the buttons, labels and menu titles, their Latin twins, the commands'
    // keys) belongs to one control, and the items of each menu have letters
    // on different keys. Every mnemonic has its twin.
    void noKeyActsOnTwoControls() {
        Fixture f;
        auto& w = f.window;
        const QStringList clashes = platform::MnemonicClashes(w);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
        int mnemonics = 0, twins = 0;
        for (QAbstractButton* button : w.findChildren<QAbstractButton*>())
            if (QKeySequence::mnemonic(button->text()).count() > 0) {
                ++mnemonics;
                twins += int(button->findChildren<QShortcut*>().size());
            }
        for (QLabel* label : w.findChildren<QLabel*>())
            if (label->buddy() && QKeySequence::mnemonic(label->text()).count() > 0) {
                ++mnemonics;
                twins += int(label->findChildren<QShortcut*>().size());
            }
        QCOMPARE(mnemonics, 8);
        QCOMPARE(twins, mnemonics);
        QCOMPARE(int(w.MainMenu->findChildren<QShortcut*>().size()), 4);
    }

    // A screen reader finds a name on every control, as the user reads the
    // window: icon buttons by their hint's words, the list by its label, the
    // bar by its job, every column header and menu item.
    void everyControlIsNamedForAScreenReader() {
        Fixture f;
        auto& w = f.window;
        const QStringList unnamed = platform::testing::UnnamedControls(w);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
        const struct {
            QWidget* control;
            const char* name;
        } named[] = {
            {w.B_add, "Добавить в таблицу"},   {w.B_del, "Удалить из таблицы"},
            {w.B_delall, "Очистить таблицу"},  {w.B_play, "Прослушивание вкл/выкл"},
            {w.GetListBtn, "Добавить списком"}, {w.RealDevNames, "Номера устройств"},
            {w.RadioGroup1, "Модель"},          {w.progressb1, "Ход работы"},
            {w.sgrid, "Таблица голосов"},       {w.B_rec, "Записать"},
        };
        for (const auto& control : named)
            QCOMPARE(QAccessible::queryAccessibleInterface(control.control)->text(QAccessible::Name),
                     QString::fromUtf8(control.name));
        // On Linux a list's name is the entry it shows; the reader says what
        // it is from the label it is labelled by.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.DevSelect);
        QCOMPARE(list->text(QAccessible::Name), w.DevSelect->currentText());
        const auto labels = list->relations(QAccessible::Label);
        QCOMPARE(labels.size(), qsizetype(1));
        QCOMPARE(labels.front().first->text(QAccessible::Name), QString::fromUtf8("Выбор устройства"));
        QStringList headers, items;
        for (const auto& control : platform::testing::AccessibleControls(w)) {
            if (control.role == QAccessible::ColumnHeader) headers << control.name;
            if (control.role == QAccessible::MenuItem) items << control.name;
        }
        for (const char* header : {"Номер", "Имя файла", "Секунды", "Размер", "Тип"})
            QVERIFY2(headers.contains(QString::fromUtf8(header)), header);
        for (const char* item : {"Файл", "Правка", "Карта", "Справка", "Добавить голоса…", "О программе",
                                 "Проверить карту", "Добавить голоса из образа..."})
            QVERIFY2(items.contains(QString::fromUtf8(item)), item);
    }

    // Rows dragged in the table land between rows, in their order, and the
    // move is one step to undo.
    void draggedRowsMoveAndUndo() {
        Fixture f;
        auto& w = f.window;
        new loader::FileDrop(w);  // files may be dropped on the same table
        w.core().selectRows({1, 2}, 2);
        w.showSelection();
        std::unique_ptr<QMimeData> data(w.sgrid->model()->mimeData(w.sgrid->selectionModel()->selectedIndexes()));
        // Into the upper half of the fourth row: before it.
        const QRect fourth = w.sgrid->visualRect(w.sgrid->model()->index(3, loader::ColFileName));
        const QPoint at(fourth.center().x(), fourth.top() + 3);
        QWidget* viewport = w.sgrid->viewport();
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QCoreApplication::processEvents();

        QCOMPARE(f.rows(), (QStringList{"01 c.trv", "02 a.trv", "03 b.trv", "04 d.trv", "05 e.trv"}));
        QCOMPARE(w.core().SelectedRows(), (std::vector<int>{2, 3}));
        QCOMPARE(w.core().Row(), 3);
        w.UndoClick();
        QCOMPARE(f.names(), (QStringList{"a.trv", "b.trv", "c.trv", "d.trv", "e.trv"}));

        // Rows of another table (another window) are not taken.
        Fixture other(2);
        std::unique_ptr<QMimeData> foreign(
            other.window.sgrid->model()->mimeData({other.window.sgrid->model()->index(0, 0)}));
        QVERIFY(!w.sgrid->model()->canDropMimeData(foreign.get(), Qt::MoveAction, 0, 0, {}));
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
