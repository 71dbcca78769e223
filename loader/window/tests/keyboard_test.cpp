// The loader window from the keyboard alone, its edits undone and done again,
// several rows selected and dragged; offscreen, dialogs and boxes answer by
// script, files stand in for the cards.
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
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
#include "platform/testing/fake_block_devices.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/recording_sound_output.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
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
