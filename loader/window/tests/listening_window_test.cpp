// Listening in the real main window, offscreen, with a sound output that
// records what it plays; dialogs and boxes answer by script.
#include <QFile>
#include <QIcon>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "loader/listening/listening.h"
#include "loader/listening/sound_buffer.h"
#include "loader/window/loader_window.h"
#include "loader/window/tests/window_fixture.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/recording_sound_output.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

using loader::TFmain;

namespace {

// Renders the icon at 20×20 and converts it to ARGB32, so two icons from different sources can be
// compared pixel by pixel.
QImage iconImage(const QIcon& icon) { return icon.pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32); }

// Compares rendered pixels rather than QIcon objects, so the check holds however the window built
// its icon from the same resource picture.
bool shows(const QToolButton* button, const char* picture) {
    return iconImage(button->icon()) == iconImage(QIcon(picture));
}

}  // namespace

class ListeningWindowTest : public QObject {
    Q_OBJECT

    struct Fixture : loader::testing::WindowFixture {
        // Only the recording sound output is set before start(); no card is chosen here, so the
        // tests rely only on the voice table and listening.
        Fixture() {
            window.setSoundOutput(sound);
            start();
        }
        // Pcm16 voices whose samples carry their number, so images tell apart.
        std::string voice(const QString& name, int seed) {
            const auto path = (dir.path() + "/" + name).toStdString();
            // 400 bytes match the header's 200 Pcm16 samples at two bytes each.
            std::vector<uint8_t> data(400);
            // The bytes wrap through uint8_t, and the seed gives each voice a different pattern.
            // Seed 1 gives 31, 32, 33 and so on, and seed 2 gives 62, 63 and so on, so the played
            // images of two voices never compare equal.
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(seed * 31 + i);
            voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(200, voice::VoiceEncoding::Pcm16), data);
            return path;
        }
        std::vector<std::string> add(const QStringList& names) {
            std::vector<std::string> files;
            // The seed is the count already made plus one, so within one call the first name gets
            // 1 and the second gets 2. It restarts at 1 on every call.
            for (const auto& n : names) files.push_back(voice(n, int(files.size()) + 1));
            // The answer is queued before the click, so the scripted open dialog that B_add shows
            // returns these paths.
            dialogs.openAnswers.push_back(files);
            QTest::mouseClick(window.B_add, Qt::LeftButton);
            return files;
        }
        void clickRow(int row) {
            // Rows are counted from 1, as the table numbers them, so the model index is row - 1.
            // The click lands in the centre of the file name cell.
            const QRect rect = window.sgrid->visualRect(window.sgrid->model()->index(row - 1, loader::ColFileName));
            QTest::mouseClick(window.sgrid->viewport(), Qt::LeftButton, {}, rect.center());
        }
        bool listening() { return window.listening()->On(); }
        // This reads the file as listening does, so it can be compared with what the recording
        // output received.
        loader::SoundImage imageOf(const std::string& path) { return *loader::ReadListeningVoice(path).image; }
    };

private slots:
    void playButtonSwitchesListening() {
        Fixture f;
        auto& w = f.window;
        QVERIFY(shows(w.B_play, ":/ui/play.png"));
        QVERIFY(w.B_play->toolTip().startsWith(QString::fromUtf8("Прослушивание вкл/выкл (")));
        const auto files = f.add({"a.trv", "b.trv"});
        QTest::mouseClick(w.B_play, Qt::LeftButton);
        QVERIFY(f.listening());
        QVERIFY(shows(w.B_play, ":/ui/stop.png"));
        QCOMPARE(f.sound.played.size(), std::size_t(1));
        // After adding, the last added row (b.trv, files[1]) is the selected one, and switching on
        // plays it.
        QVERIFY(f.sound.played[0] == f.imageOf(files[1]));  // the selected row
        QVERIFY(f.sound.playing());

        QTest::mouseClick(w.B_play, Qt::LeftButton);
        QVERIFY(!f.listening());
        QVERIFY(!f.sound.playing());
        QVERIFY(shows(w.B_play, ":/ui/play.png"));
        // Switching off stops the output rather than leaving it playing, giving exactly two
        // events.
        QCOMPARE(f.sound.events, (std::vector<std::string>{"play", "stop"}));
        QVERIFY(f.messages.shown.empty());
    }

    void selectionSwitchesTheVoice() {
        Fixture f;
        const auto files = f.add({"a.trv", "b.trv", "c.trv"});
        // The click selects a.trv while listening is off, so the play button then starts a.trv as
        // played[0].
        f.clickRow(1);
        QVERIFY(f.sound.played.empty());  // off: selecting plays nothing
        QTest::mouseClick(f.window.B_play, Qt::LeftButton);
        f.clickRow(3);
        f.clickRow(2);
        // There is one image from switching on and one for each of the two row clicks.
        QCOMPARE(f.sound.played.size(), std::size_t(3));
        // Each switch hands over the other voice's whole image: it plays from its start.
        QVERIFY(f.sound.played[1] == f.imageOf(files[2]));
        QVERIFY(f.sound.played[2] == f.imageOf(files[1]));
        // Each switch stops the running voice before playing the next one.
        QCOMPARE(f.sound.events, (std::vector<std::string>{"play", "stop", "play", "stop", "play"}));
        QVERIFY(shows(f.window.B_play, ":/ui/stop.png"));
    }

    void commandsSwitchListeningOff() {
        struct Command {
            const char* what;
            std::function<void(Fixture&)> run;
        };
        // Each command is run against a fresh window whose three voices are already being listened
        // to. The name tags the failure message.
        const Command commands[] = {
            {"adding", [](Fixture& f) { f.add({"d.trv"}); }},
            {"adding, dialog cancelled", [](Fixture& f) { QTest::mouseClick(f.window.B_add, Qt::LeftButton); }},
            {"removing", [](Fixture& f) { QTest::mouseClick(f.window.B_del, Qt::LeftButton); }},
            {"clearing", [](Fixture& f) { QTest::mouseClick(f.window.B_delall, Qt::LeftButton); }},
            {"loading a list",
             [](Fixture& f) {
                 const QString list = f.dir.path() + "/set.txt";
                 QFile file(list);
                 QVERIFY(file.open(QIODevice::WriteOnly));
                 // The list names two voices, one per CRLF-ended line.
                 file.write("a.trv\r\nb.trv\r\n");
                 file.close();
                 f.dialogs.openAnswers.push_back(std::vector<std::string>{list.toStdString()});
                 f.window.GetListBtn->click();
             }},
            {"saving a list",
             [](Fixture& f) {
                 f.dialogs.saveAnswers.push_back((f.dir.path() + "/saved.txt").toStdString());
                 f.window.SaveListBtn->click();
             }},
            {"saving an image",
             [](Fixture& f) {
                 f.dialogs.saveAnswers.push_back((f.dir.path() + "/card.bix").toStdString());
                 f.window.SaveBinBtn->click();
             }},
        };
        // A new fixture per command keeps one command's table, dialogs and recorded sound from
        // reaching the next.
        for (const auto& command : commands) {
            Fixture f;
            f.add({"a.trv", "b.trv", "c.trv"});
            QTest::mouseClick(f.window.B_play, Qt::LeftButton);
            QVERIFY2(f.listening(), command.what);
            command.run(f);
            QVERIFY2(!f.listening(), command.what);
            QVERIFY2(!f.sound.playing(), command.what);
            QVERIFY2(shows(f.window.B_play, ":/ui/play.png"), command.what);
            // ... and it stays off: the command's own selection changes and
            // the user's next click play nothing.
            if (f.window.sgrid->model()->rowCount() >= 1) f.clickRow(1);
            // Only the image played when listening was switched on is recorded, so nothing played
            // after the command.
            QVERIFY2(f.sound.played.size() == 1, command.what);
            QVERIFY2(f.sound.events.back() == "stop", command.what);
        }
    }

    void missingVoiceFileLeavesListeningOff() {
        Fixture f;
        const auto files = f.add({"a.trv", "b.trv"});
        // Only the selected voice's file is removed, so switching on fails while reading it.
        QFile::remove(QString::fromStdString(files[1]));
        QTest::mouseClick(f.window.B_play, Qt::LeftButton);
        QVERIFY(!f.listening());
        QVERIFY(shows(f.window.B_play, ":/ui/play.png"));
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        QCOMPARE(f.messages.shown[0].text, "Cannot open file " + files[1]);
        QVERIFY(f.messages.shown[0].icon == platform::Icon::Error);
        QVERIFY(f.sound.played.empty());
        // The failure leaves both rows in the table.
        QCOMPARE(f.window.sgrid->model()->rowCount(), 2);
    }

    void noSoundDeviceSaysSoOnce() {
        Fixture f;
        f.add({"a.trv", "b.trv"});
        // The failure is set after adding, so only starting the output fails. The later row click
        // must not start it again or repeat the message.
        f.sound.failure = "сервер не отвечает";
        QTest::mouseClick(f.window.B_play, Qt::LeftButton);
        QVERIFY(!f.listening());
        QVERIFY(shows(f.window.B_play, ":/ui/play.png"));
        f.clickRow(1);
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        QCOMPARE(f.messages.shown[0].text, std::string("Нет звукового устройства: сервер не отвечает"));
        QCOMPARE(f.messages.shown[0].caption, std::string("Ошибка"));
    }
};

// QTEST_MAIN supplies main, which runs every private slot of the class in turn.
QTEST_MAIN(ListeningWindowTest)
#include "listening_window_test.moc"
