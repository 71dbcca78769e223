// Recordings dropped on the converter window give the same voice files,
// messages and summary as choosing them with "Файлы Wav".
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "converter/window/converter_window.h"
#include "converter/window/wav_drop.h"
#include "platform/testing/file_drops.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"

namespace {

QByteArray wavBytes(int samples) {
    QByteArray b;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.append(char(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        b.append(char(v));
        b.append(char(v >> 8));
    };
    b.append("RIFF");
    u32(36 + 2 * samples);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    b.append("data");
    u32(2 * samples);
    // A tone with quiet runs, so that the noise gate has work to do.
    for (int i = 0; i < samples; ++i) u16(uint16_t(int16_t((i / 200) % 2 ? 0 : 9000 * std::sin(i / 7.0))));
    return b;
}

// One converter window with its scripted dialogs, working in its own folder.
struct Window {
    QString folder;
    platform::testing::ScriptedMessageBox box;
    platform::testing::ScriptedFileDialogs scripted;
    converter::DropAwareFileDialogs dialogs{scripted};
    TForm1 form{box, dialogs};
    converter::WavDrop* drop = new converter::WavDrop(form, dialogs);

    explicit Window(const QString& folder) : folder(folder) {
        QDir().mkpath(folder);
        form.show();
    }
    QString path(const QString& name) const { return folder + "/" + name; }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    void set(const QString& encoding, bool gate, const QString& threshold, const QString& delay) {
        form.findChild<QRadioButton*>(encoding)->setChecked(true);
        form.CheckBox1->setChecked(gate);
        form.Edit1->setText(threshold);
        form.Edit2->setText(delay);
    }
    // The summary, each box shown with the folder taken out, and every voice
    // file written, byte for byte.
    QStringList seen() const {
        // The summary; the folder under it is this window's own, in its hint.
        QStringList out{form.Label1->text().section('\n', 0, 0), form.Label1->toolTip().replace(folder, "<folder>")};
        for (const auto& b : box.shown)
            out << QString::fromStdString(b.caption + ": " + b.text).replace(folder, "<folder>");
        for (const auto& name : QDir(folder).entryList({"*.TRV"}, QDir::Files, QDir::Name)) {
            QFile f(path(name));
            f.open(QIODevice::ReadOnly);
            out << name + " " + f.readAll().toHex();
        }
        return out;
    }
};

}  // namespace

class WavDropTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int run_ = 0;

    // A fresh folder for each window, so that the two runs write apart.
    QString folder() { return dir_.filePath(QString::number(++run_)); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void droppedRecordingsGiveWhatTheButtonGives_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("gate");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<int>>("answers");
        const QStringList withBad{"a.wav", "bad.wav", "c.wav"};
        QTest::addRow("adpcm, gate") << "RadioButton1" << true << "127" << QStringList{"a.wav", "c.wav"}
                                     << QList<int>{};
        QTest::addRow("pcm8, bad file ignored") << "RadioButton2" << false << "127" << withBad
                                                << QList<int>{platform::IDIGNORE};
        QTest::addRow("pcm16, bad file, retry") << "RadioButton3" << true << "3000" << withBad
                                                << QList<int>{platform::IDRETRY};
        QTest::addRow("adpcm, bad file, abort") << "RadioButton1" << false << "0" << withBad
                                                << QList<int>{platform::IDABORT};
        QTest::addRow("missing file ignored") << "RadioButton1" << false << "0"
                                              << QStringList{"a.wav", "gone.wav", "c.wav"}
                                              << QList<int>{platform::IDIGNORE};
        QTest::addRow("unreadable gate setting") << "RadioButton1" << true << "x" << QStringList{"a.wav"}
                                                 << QList<int>{};
    }
    void droppedRecordingsGiveWhatTheButtonGives() {
        QFETCH(QString, encoding);
        QFETCH(bool, gate);
        QFETCH(QString, threshold);
        QFETCH(QStringList, files);
        QFETCH(QList<int>, answers);

        Window byButton(folder());
        Window byDrop(folder());
        QStringList dropped;
        std::vector<std::string> chosen;
        for (Window* w : {&byButton, &byDrop}) {
            w->write("a.wav", wavBytes(3000));
            w->write("c.wav", wavBytes(1234));
            w->write("bad.wav", "RIFF, but nothing after it");
            w->set(encoding, gate, threshold, "20");
            w->box.answers.assign(answers.begin(), answers.end());
        }
        for (const auto& f : files) {
            chosen.push_back(byButton.path(f).toStdString());
            dropped << byDrop.path(f);
        }
        byButton.scripted.openAnswers.push_back(chosen);
        QTest::mouseClick(byButton.form.Button1, Qt::LeftButton);

        QVERIFY(platform::testing::DropOn(&byDrop.form, dropped));

        // The same, a recording only "Любой формат" would take with the hint
        // to tick it in both.
        QCOMPARE(byDrop.seen(), byButton.seen());
        const std::string hint = '\n' + std::string(converter::kAnyFormatHint);
        int hints = 0;
        int notWav = 0;
        for (const auto& b : byDrop.box.shown) {
            hints += b.text.size() > hint.size() && b.text.compare(b.text.size() - hint.size(), hint.size(), hint) == 0;
            notWav += b.caption == "Не Wav-файл";
        }
        QCOMPARE(hints, notWav);
        QVERIFY(byDrop.scripted.shown.empty());
        QVERIFY(byDrop.form.Button1->isEnabled());
    }

    // A drop leaves the mode as it is: with "Любой формат" on, the same
    // recording converts and no box mentions it.
    void droppedRecordingWithAnyFormatOnNeedsNoHint() {
        Window w(folder());
        QByteArray stereo = wavBytes(400);
        stereo[22] = 2;
        w.write("stereo.wav", stereo);
        w.form.AnyFormatBox->setChecked(true);
        QVERIFY(platform::testing::DropOn(&w.form, {w.path("stereo.wav")}));
        QVERIFY(w.box.shown.empty());
        QVERIFY(QFile::exists(w.path("stereo.TRV")));
    }

    // The dropped files answer only the drop: the button asks again.
    void buttonAsksAgainAfterADrop() {
        Window w(folder());
        w.write("a.wav", wavBytes(100));
        QVERIFY(platform::testing::DropOn(&w.form, {w.path("a.wav")}));
        QVERIFY(QFile::exists(w.path("a.TRV")));
        // The dialog starts where the dropped files came from.
        QCOMPARE(w.scripted.remembered, std::vector<std::string>{w.path("a.wav").toStdString()});

        QFile::remove(w.path("a.TRV"));
        w.scripted.openAnswers.push_back(std::nullopt);
        QTest::mouseClick(w.form.Button1, Qt::LeftButton);
        QCOMPARE(w.scripted.shown.size(), std::size_t(1));
        QVERIFY(!QFile::exists(w.path("a.TRV")));
    }

    // While a batch holds the button, or for anything but local files, the
    // drag is refused.
    void dropsAreRefusedWhenTheButtonIsNotAvailable() {
        Window w(folder());
        w.write("a.wav", wavBytes(100));
        w.form.Button1->setEnabled(false);
        QVERIFY(!platform::testing::DropOn(&w.form, {w.path("a.wav")}));
        w.form.Button1->setEnabled(true);

        QMimeData text;
        text.setText(w.path("a.wav"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.form, &enter);
        QVERIFY(!enter.isAccepted());
        QVERIFY(!QFile::exists(w.path("a.TRV")));
    }
};

QTEST_MAIN(WavDropTest)
#include "wav_drop_test.moc"
