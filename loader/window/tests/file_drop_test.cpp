// Files dropped on the loader's table, or named on the command line, give the
// same table, messages and figures as the voice and list dialogs.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "loader/card/tests/card_images.h"
#include "loader/window/file_drop.h"
#include "loader/window/loader_window.h"
#include "loader/window/tests/window_fixture.h"
#include "platform/testing/file_drops.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

using loader::TFmain;

namespace {

// The window of the other tests with files dropped on it; windows made with
// the same settings folder share their settings.
struct Window : loader::testing::WindowFixture {
    loader::FileDrop* drop;
    int listeningStops = 0;

    explicit Window(const QString& settingsFolder) {
        window.core().settingsPath = (settingsFolder + "/sndload.inf").toStdString();
        window.core().hooks.StopListening = [this] { ++listeningStops; };
        window.FormCreate();
        drop = new loader::FileDrop(window);
        window.show();
    }

    QWidget* table() { return window.sgrid->viewport(); }

    // Everything a user sees change: the rows, the selection, the figures
    // and each message box with its buttons.
    QStringList seen() {
        QStringList out;
        const auto& core = window.core();
        for (int r = 1; r < core.table.RowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < loader::kColumnCount; ++c)
                row << QString::fromStdString(
                    loader::VoiceRowText(core.table.voice(r), c, core.table.decimalSeparator));
            out << row.join('|');
        }
        out << QString("row %1").arg(core.Row());
        out << window.L_list2->text() << window.L_free->text() << window.freelabel->text();
        for (const auto& box : messages.shown)
            out << QString::fromStdString(box.caption + ": " + box.text) << QString::number(int(box.buttons));
        return out;
    }
};

}  // namespace

class FileDropTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::filesystem::path startFolder_;

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString voice(const QString& name, int32_t samples = 22050) {
        voice::WriteVoiceFile(path(name).toStdString(),
                              voice::VoiceFileHeader::ForSamples(samples, voice::VoiceEncoding::Adpcm4), {});
        return path(name);
    }
    QString file(const QString& name, const QByteArray& bytes) {
        QDir(dir_.path()).mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path(name);
    }
    static std::vector<std::string> stdPaths(const QStringList& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(p.toStdString());
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        startFolder_ = std::filesystem::current_path();
    }
    void cleanup() { std::filesystem::current_path(startFolder_); }

    // Each drop is one voice dialog's choice or one list in the list dialog;
    // a bad file among good ones gets the dialog's message and answer.
    void droppedFilesGiveWhatTheDialogsGive_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("isList");
        QTest::addRow("voices") << QStringList{"a.trv", "b.TRV", "c.trv"} << QList<int>{} << false;
        QTest::addRow("bad voice skipped")
            << QStringList{"a.trv", "bad.trv", "missing.trv", "c.trv"} << QList<int>{platform::IDOK, platform::IDOK}
            << false;
        QTest::addRow("bad voice stops the batch")
            << QStringList{"a.trv", "bad.trv", "c.trv"} << QList<int>{platform::IDCANCEL} << false;
        QTest::addRow("a recording is no voice")
            << QStringList{"a.trv", "owl.wav", "c.trv"} << QList<int>{platform::IDOK} << false;
        QTest::addRow("list") << QStringList{"lists/set.txt"} << QList<int>{platform::IDOK} << true;
        QTest::addRow("pls list") << QStringList{"lists/set.pls"} << QList<int>{platform::IDCANCEL} << true;
    }
    void droppedFilesGiveWhatTheDialogsGive() {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, answers);
        QFETCH(bool, isList);
        voice("a.trv");
        voice("b.TRV", 44100);
        voice("c.trv", 1000);
        voice("lists/near.trv", 2000);
        file("bad.trv", "RIFF this is no voice file");
        file("owl.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16));
        const QByteArray list = "near.trv\r\nbad.trv\r\n" + path("a.trv").toUtf8() + "\r\nnowhere.trv\r\n";
        file("lists/set.txt", list);
        file("lists/set.pls", list);
        QStringList paths;
        for (const auto& f : files) paths << path(f);

        Window byDialog(dir_.path());
        byDialog.messages.answers.assign(answers.begin(), answers.end());
        byDialog.dialogs.openAnswers.push_back(stdPaths(paths));
        if (isList) byDialog.window.GetListBtnClick();
        else byDialog.window.B_addClick();
        std::filesystem::current_path(startFolder_);

        Window byDrop(dir_.path());
        byDrop.messages.answers.assign(answers.begin(), answers.end());
        QVERIFY(platform::testing::DropOn(byDrop.table(), paths));

        QCOMPARE(byDrop.seen(), byDialog.seen());
        QVERIFY(byDrop.window.core().table.RowCount() > 1);
        QVERIFY(byDrop.dialogs.shown.empty());
        QCOMPARE(byDrop.listeningStops, byDialog.listeningStops);
        QVERIFY(byDrop.listeningStops >= 1);
        QCOMPARE(byDrop.drop->offeredImage(), std::string());
    }

    // Voices and lists mixed keep their order; a list moving the current
    // folder does not change where the names after it are looked up.
    void commandLineFilesOpenInOrder() {
        voice("a.trv");
        voice("c.trv", 1000);
        voice("lists/near.trv", 2000);
        file("lists/set.txt", "near.trv\r\n");
        std::filesystem::current_path(dir_.path().toStdString());

        Window w(dir_.path());
        w.drop->open({"a.trv", "lists/set.txt", "c.trv"});

        const auto& table = w.window.core().table;
        QCOMPARE(table.RowCount(), 4);
        QCOMPARE(table.cell(1, loader::ColFileName), std::string("a.trv"));
        QCOMPARE(table.cell(2, loader::ColFileName), std::string("near.trv"));
        QCOMPARE(table.cell(3, loader::ColFileName), std::string("c.trv"));
        QVERIFY(w.messages.shown.empty());
        QCOMPARE(w.window.SaveListBtn->isEnabled(), true);
        // The dialogs start where these files came from.
        QCOMPARE(w.dialogs.remembered, std::vector<std::string>{path("c.trv").toStdString()});
    }

    // A card image is not a voice: it becomes the window's ready image, its
    // name and size on view, for "Залить образ". A file that is no card
    // image is refused at once.
    void cardImageIsOffered() {
        voice("a.trv");
        const std::string whole = loader::card::testing::CardImageOfSize(3 * 1024 * 1024);
        const QString image = file("card.BIX", QByteArray(whole.data(), qsizetype(whole.size())));
        Window w(dir_.path());
        std::string offered;
        w.drop->OfferImage = [&](const std::string& p) { offered = p; };

        QVERIFY(platform::testing::DropOn(w.table(), {path("a.trv"), image}));

        QCOMPARE(offered, image.toStdString());
        QCOMPARE(w.drop->offeredImage(), image.toStdString());
        QCOMPARE(w.window.core().ReadyImage, image.toStdString());
        QVERIFY(w.window.L_image->isVisible());
        QCOMPARE(w.window.L_image->text(), QString::fromUtf8("Образ card.BIX (3 Мбайт)"));
        QCOMPARE(w.window.core().table.RowCount(), 2);
        QVERIFY(w.messages.shown.empty());

        Window other(dir_.path());
        QVERIFY(platform::testing::DropOn(other.table(), {file("blank.bix", QByteArray(1024, '\0'))}));
        QVERIFY(other.window.core().ReadyImage.empty());
        QVERIFY(!other.window.L_image->isVisible());
        QCOMPARE(other.messages.shown.size(), std::size_t(1));
        QCOMPARE(other.messages.shown[0].text, std::string("Файл неправильный"));
    }

    // Only local files are taken; other drags are refused at once.
    void onlyLocalFilesAreAccepted() {
        Window w(dir_.path());
        QVERIFY(!platform::testing::DropOn(w.table(), {"https://example.org/a.trv"}));

        auto text = std::make_unique<QMimeData>();
        text->setText("a.trv");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.table(), &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(w.window.core().table.RowCount(), 1);
    }
};

QTEST_MAIN(FileDropTest)
#include "file_drop_test.moc"
