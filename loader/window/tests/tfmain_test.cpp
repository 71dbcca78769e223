// Drives the real main window offscreen; dialogs and boxes answer by script.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "loader/window/tfmain.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

using loader::TFmain;

// Each slot builds its own window and services, so no state carries from one test to the next.
class TFmainTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The services are declared before the window, which takes them by reference; members are
        // built in declaration order and destroyed in reverse, so the window is gone before the
        // services it uses.
        platform::testing::ScriptedMessageBox messages;
        platform::testing::ScriptedFileDialogs dialogs;
        platform::testing::FixedTempFolder temp;
        TFmain window{messages, dialogs, temp};
        QTemporaryDir dir;

        Fixture() {
            // The constructor body runs after every member exists, so dir is ready here; the path
            // must be set before FormCreate, which takes the settings from this file, as
            // debugWindowIsTaller shows.
            window.core().settingsPath = (dir.path() + "/sndload.inf").toStdString();
            window.FormCreate();
            window.show();
        }
        // Writes a voice file with a header from ForSamples(22050, Adpcm4) and no sample data into
        // the scratch folder, and returns its full path.
        std::string voice(const QString& name) {
            const auto path = (dir.path() + "/" + name).toStdString();
            voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(22050, voice::VoiceEncoding::Adpcm4),
                                  {});
            return path;
        }
        // Queues all the files as one answer for the next open dialog, then clicks B_add so the
        // window's own handler shows the dialog and takes that answer.
        void add(const QStringList& names) {
            std::vector<std::string> files;
            for (const auto& n : names) files.push_back(voice(n));
            dialogs.openAnswers.push_back(files);
            QTest::mouseClick(window.B_add, Qt::LeftButton);
        }
        // Rows are counted from 1 as in the document: cell(3, ColFileName) reads model row 2,
        // which the model maps back to table row 3.
        QString cell(int row, int col) {
            return window.sgrid->model()->index(row - 1, col).data().toString();
        }
    };

private slots:
    void startUpState() {
        Fixture f;
        auto& w = f.window;
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Заливка звукоимитатора. Версия 7.1.0.1"));
        QCOMPARE(w.size(), QSize(775, 677));
        QVERIFY(!w.Image1->isVisible());
        QVERIFY(!w.oledscreen->isVisible());
        QVERIFY(!w.StaticT1->isVisible() && !w.StaticT2->isVisible() && !w.RealDevNames->isVisible());
        // The tooltip is the failure message, so a failing check names the button.
        for (QWidget* disabled : std::initializer_list<QWidget*>{w.B_play, w.B_rec, w.SaveBinBtn, w.SaveListBtn,
                                                                 w.B_del, w.B_delall, w.LoadBinBtn})
            QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->toolTip()));
        for (QWidget* enabled : std::initializer_list<QWidget*>{w.B_add, w.GetListBtn, w.DevSelect,
                                                                w.RadioButtonTA, w.RadioButtonTB})
            QVERIFY(enabled->isEnabled());
        QVERIFY(w.RadioButtonTA->isChecked());
        QCOMPARE(w.L_max2->text(), QString("2097146880"));
        QCOMPARE(w.freelabel->text(), QString::fromUtf8("Свободно"));
        QCOMPARE(w.B_add->toolTip(), QString::fromUtf8("Добавить в таблицу"));
        QCOMPARE(w.B_rec->text(), QString::fromUtf8("Записать"));
        QCOMPARE(w.sgrid->geometry().topLeft(), QPoint(4, 53));
        QCOMPARE(w.sgrid->width(), 529);
        QCOMPARE(w.sgrid->model()->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("Имя файла"));
        QVERIFY(w.sgrid->isColumnHidden(loader::ColPath));
        QVERIFY(!w.sgrid->isColumnHidden(loader::ColType));
    }

    // Built without Fixture because the settings file must hold "DEBUG 1" before FormCreate runs;
    // with it the window is taller and Image1 shows.
    void debugWindowIsTaller() {
        platform::testing::ScriptedMessageBox messages;
        platform::testing::ScriptedFileDialogs dialogs;
        platform::testing::FixedTempFolder temp;
        QTemporaryDir dir;
        QFile settings(dir.path() + "/sndload.inf");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("DEBUG 1\r\n");
        settings.close();
        TFmain w(messages, dialogs, temp);
        w.core().settingsPath = settings.fileName().toStdString();
        w.FormCreate();
        w.show();
        QCOMPARE(w.size(), QSize(775, 833));
        QVERIFY(w.Image1->isVisible());
    }

    // The upper-case extension in "three.TRV" is still accepted, and the number column is
    // zero-padded to two digits.
    void addingThroughTheDialog() {
        Fixture f;
        f.add({"one.trv", "two.trv", "three.TRV"});
        auto& w = f.window;
        QCOMPARE(w.sgrid->model()->rowCount(), 3);
        QCOMPARE(f.cell(3, loader::ColFileName), QString("three.TRV"));
        QCOMPARE(f.cell(3, loader::ColNumber), QString("03"));
        QCOMPARE(f.cell(1, loader::ColType), QString::fromUtf8("АДИКМ"));
        // The last added voice becomes current; currentIndex counts from 0, so row 2 is the third
        // voice.
        QCOMPARE(w.sgrid->currentIndex().row(), 2);
        QCOMPARE(w.L_list2->text(), QString::number(3 * 11264));
        for (QWidget* enabled : std::initializer_list<QWidget*>{w.B_play, w.SaveBinBtn, w.SaveListBtn,
                                                                w.B_del, w.B_delall})
            QVERIFY(enabled->isEnabled());
        // With no card chosen, recording and loading stay disabled even though the table has
        // voices.
        QVERIFY2(!w.B_rec->isEnabled() && !w.LoadBinBtn->isEnabled(), "no card chosen");
        // The scripted dialogs record each request, so the filter passed to the open dialog can be
        // checked.
        QCOMPARE(f.dialogs.shown.at(0).filter, std::string("*.trv|*.trv"));

        QTest::mouseClick(w.B_delall, Qt::LeftButton);
        QCOMPARE(w.sgrid->model()->rowCount(), 0);
        QVERIFY(!w.B_del->isEnabled());
    }

    // After adding, the current row is 3 ("c.trv"). Ctrl+Up swaps it with row 2 and the current
    // row follows it. The number column is renumbered by position, so it reads "02".
    void ctrlArrowsMoveTheVoice() {
        Fixture f;
        f.add({"a.trv", "b.trv", "c.trv"});
        auto& w = f.window;
        w.sgrid->setFocus();
        QTest::keyClick(w.sgrid, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(f.cell(2, loader::ColFileName), QString("c.trv"));
        QCOMPARE(f.cell(3, loader::ColFileName), QString("b.trv"));
        // core().Row() counts from 1, unlike the view's currentIndex.
        QCOMPARE(w.core().Row(), 2);
        QCOMPARE(f.cell(2, loader::ColNumber), QString("02"));

        QTest::keyClick(w.sgrid, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f.cell(3, loader::ColFileName), QString("c.trv"));
        QCOMPARE(w.core().Row(), 3);
        // A second Ctrl+Down on the last row leaves the voice and the current row where they are.
        QTest::keyClick(w.sgrid, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(w.core().Row(), 3);

        // A plain arrow key only moves the current row; the voices keep their order.
        QTest::keyClick(w.sgrid, Qt::Key_Up);
        QCOMPARE(w.core().Row(), 2);
        QCOMPARE(f.cell(2, loader::ColFileName), QString("b.trv"));
    }

    // Choosing RadioButtonTB shows the 80×144 oledscreen, and RadioButtonTA hides it again.
    void modelSwitchShowsTheScreen() {
        Fixture f;
        auto& w = f.window;
        QTest::mouseClick(w.RadioButtonTB, Qt::LeftButton);
        QVERIFY(w.oledscreen->isVisible());
        QCOMPARE(w.oledscreen->size(), QSize(80, 144));
        QTest::mouseClick(w.RadioButtonTA, Qt::LeftButton);
        QVERIFY(!w.oledscreen->isVisible());
    }

    void escapeRequestsCancel() {
        Fixture f;
        f.window.activateWindow();
        // Escape sets CancelRequested even though no job has been started.
        QTest::keyClick(f.window.sgrid, Qt::Key_Escape);
        QVERIFY(f.window.core().CancelRequested);
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TFmainTest)
#include "tfmain_test.moc"
