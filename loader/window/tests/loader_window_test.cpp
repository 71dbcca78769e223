// Drives the real main window offscreen; dialogs and boxes answer by script.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <optional>
#include <utility>

#include "loader/image/pictures/screen_preview.h"
#include "loader/table/build_progress.h"
#include "loader/table/figures.h"
#include "loader/table/image_commands.h"
#include "loader/table/file_version.h"
#include "loader/window/loader_window.h"
#include "loader/window/tests/window_fixture.h"
#include "loader/window/voice_cell_delegate.h"
#include "platform/files/text.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

using loader::TFmain;

namespace {

// Runs its job when a posted event reaches it: inside a build that is when
// the build lets the window's messages through before a voice.
// Runs a job in the window while a build runs: once the window shows the
// build writing voice `voice` (counting from 1; the build waits until the
// window has shown each voice).
class Probe : public QObject {
public:
    // The job to run; it is cleared just before it runs, so it runs at most once however many
    // signals arrive while the build is on the wanted voice.
    std::function<void()> job;
    // Compared with the document's buildRow(), which counts voices from 1, so the default catches
    // the build while it writes the first voice.
    int voice = 1;

    // Both rowsChanged and selectionChanged are watched, so the job runs on whichever of the two
    // the document emits first once the build reaches the voice.
    void watch(loader::LoaderDocument& document) {
        const auto look = [this, &document] {
            // All three must hold: a build is running, it is on the watched voice, and the job has
            // not already run.
            if (document.job() != loader::Job::Build || document.buildRow() != voice || !job) return;
            // std::exchange empties `job` before calling the old value, so clicks and keys inside
            // the job that make the document emit again find `job` empty and return at once.
            std::exchange(job, nullptr)();
        };
        // The Probe is the connections' context object, so they are dropped when a Probe on the
        // stack goes out of scope at the end of its test.
        connect(&document, &loader::LoaderDocument::rowsChanged, this, look);
        connect(&document, &loader::LoaderDocument::selectionChanged, this, look);
    }
};

// The different pictures a label painted while it was watched.
class PaintWatcher : public QObject {
public:
    // Installs itself as the label's event filter; the destructor removes it again, so a watcher
    // must not outlive the label it watches.
    explicit PaintWatcher(QLabel* label) : label_(label) { label->installEventFilter(this); }
    ~PaintWatcher() override { label_->removeEventFilter(this); }
    // Each picture differs from the one before it, because a repeat of the last picture is not
    // stored; a sequence A, A, B, A is stored as A, B, A.
    std::vector<QImage> pictures;

    // Only looks at paint events and returns false, so the label still paints normally.
    bool eventFilter(QObject*, QEvent* e) override {
        // A label with no pixmap yet adds nothing, so only real pictures are counted.
        if (e->type() == QEvent::Paint && !label_->pixmap().isNull()) {
            const QImage now = label_->pixmap().toImage();
            if (pictures.empty() || pictures.back() != now) pictures.push_back(now);
        }
        return false;
    }

private:
    QLabel* label_;
};

// Converts the label's current pixmap to 32-bit RGB, so comparisons with expectedPreview use one
// fixed format; an empty pixmap gives a null image.
QImage shown(const QLabel* label) { return label->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }

// The preview the screen model would show for these file names and row.
QImage expectedPreview(const std::vector<std::string>& names, int row) {
    // A fresh ScreenPreview, always for the TarvelB model, so what it gives depends only on the
    // names and the row passed in.
    loader::image::ScreenPreview preview;
    // The row counts from 1, as the document's Row() does; the tests pass 0 for an empty table.
    preview.RefreshScreenPreview(names, row, loader::DeviceModel::TarvelB);
    return preview.oledscreen();
}

}  // namespace

// Each test slot builds its own Fixture, so no window, table or scripted answer carries over from
// one test to the next.
class TFmainTest : public QObject {
    Q_OBJECT

    struct Fixture : loader::testing::WindowFixture {
        // The window is started as soon as the fixture is built, so a test can use `window`
        // straight away.
        Fixture() { start(); }
        // Writes a voice whose header gives 22050 samples in 4-bit ADPCM but whose data is empty,
        // and returns its full path; each such file takes 11264 bytes on the card in the figures
        // the tests expect.
        std::string voice(const QString& name) {
            const auto path = (dir.path() + "/" + name).toStdString();
            voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(22050, voice::VoiceEncoding::Adpcm4),
                                  {});
            return path;
        }
        // A voice that plays for `seconds`, with its data.
        std::string voiceOf(const QString& name, int seconds) {
            // The voice goes into the fixture's temporary folder, so it is deleted when the
            // fixture is.
            const auto path = (dir.path() + "/" + name).toStdString();
            // 22050 samples per second; for example 45 seconds gives 992250 samples.
            const int32_t samples = seconds * 22050;
            // Two 4-bit samples share a byte, so the data is (samples + 1) / 2 bytes, which rounds
            // an odd count up; 992250 samples give 496125 bytes.
            voice::WriteVoiceFile(path, voice::VoiceFileHeader::ForSamples(samples, voice::VoiceEncoding::Adpcm4),
                                  std::vector<uint8_t>(std::size_t(samples + 1) / 2));
            return path;
        }
        // Writes every named voice, then queues their paths as a single answer for the next open
        // dialog, so one click on B_add adds them all.
        void add(const QStringList& names) {
            std::vector<std::string> files;
            for (const auto& n : names) files.push_back(voice(n));
            // The answer must be queued before the click, because the click is what opens the
            // scripted dialog.
            dialogs.openAnswers.push_back(files);
            QTest::mouseClick(window.B_add, Qt::LeftButton);
        }
        // `row` counts from 1 as the document does, and is turned into the model's 0-based row;
        // `col` is a model column.
        QString cell(int row, int col) {
            return window.sgrid->model()->index(row - 1, col).data().toString();
        }
        // The file names of all rows, in table order.
        std::vector<std::string> names() {
            std::vector<std::string> out;
            for (int r = 1; r <= window.sgrid->model()->rowCount(); ++r)
                out.push_back(cell(r, loader::ColFileName).toStdString());
            return out;
        }
        // Clicks the middle of the row's file name cell, which is a column the view always shows.
        void clickRow(int row) {
            const QRect rect = window.sgrid->visualRect(window.sgrid->model()->index(row - 1, loader::ColFileName));
            QTest::mouseClick(window.sgrid->viewport(), Qt::LeftButton, {}, rect.center());
        }
        // The twelve controls that a running build must disable, and that are enabled again after
        // it, except the two that need a chosen card.
        std::vector<QWidget*> commands() {
            auto& w = window;
            return {w.B_add, w.B_del, w.B_delall, w.B_play, w.GetListBtn, w.SaveListBtn, w.B_rec,
                    w.LoadBinBtn, w.SaveBinBtn, w.RadioButtonTA, w.RadioButtonTB, w.DevSelect};
        }
    };

private slots:
    // Checks the window as it first opens: its size and layout, which controls are shown or hidden
    // and enabled or disabled, and the texts of its buttons and figures.
    void startUpState() {
        Fixture f;
        auto& w = f.window;
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Заливка звукоимитатора. Версия 7.1.0.1"));
        // The controls' area keeps its size below the menu bar; the window
        // grows by the bar.
        QVERIFY(w.MainMenu->isVisible() && w.MainMenu->height() > 0);
        // The menu bar spans the full 775-pixel width at the top; the client area starts just
        // below it.
        QCOMPARE(w.MainMenu->geometry(), QRect(0, 0, 775, w.MainMenu->height()));
        QCOMPARE(w.Client->geometry(), QRect(0, w.MainMenu->height(), 775, 677));
        QCOMPARE(w.size(), QSize(775, 677 + w.MainMenu->height()));
        QVERIFY(!w.Image1->isVisible());
        QVERIFY(!w.oledscreen->isVisible());
        QVERIFY(!w.StaticT1->isVisible() && !w.StaticT2->isVisible() && !w.RealDevNames->isVisible());
        for (QWidget* disabled : std::initializer_list<QWidget*>{w.B_play, w.B_rec, w.SaveBinBtn, w.SaveListBtn,
                                                                 w.B_del, w.B_delall, w.LoadBinBtn})
            QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->toolTip()));
        for (QWidget* enabled : std::initializer_list<QWidget*>{w.B_add, w.GetListBtn, w.DevSelect,
                                                                w.RadioButtonTA, w.RadioButtonTB})
            QVERIFY(enabled->isEnabled());
        QVERIFY(w.RadioButtonTA->isChecked());
        // 2097146880 bytes divided by 1073741824 is about 1.95, which the label shows rounded to
        // one decimal as "2,0".
        QCOMPARE(w.L_max2->text(), QString::fromUtf8("2097146880 (2,0 Гбайт)"));
        QCOMPARE(w.freelabel->text(), QString::fromUtf8("Свободно"));
        // The hints of the icon-only buttons name their keys; the texts
        // carry their mnemonics.
        const auto hint = [](const char* text, QKeySequence key) {
            // The key is written in the platform's native form, so the test expects whatever this
            // platform shows for Insert, Delete and the rest.
            return QString::fromUtf8(text) + " (" + key.toString(QKeySequence::NativeText) + ")";
        };
        QCOMPARE(w.B_add->toolTip(), hint("Добавить в таблицу", Qt::Key_Insert));
        QCOMPARE(w.B_del->toolTip(), hint("Удалить из таблицы", Qt::Key_Delete));
        QCOMPARE(w.B_delall->toolTip(), hint("Очистить таблицу", Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
        QCOMPARE(w.B_play->toolTip(), hint("Прослушивание вкл/выкл", Qt::Key_Space));
        // Each `&` marks the mnemonic letter of the button text.
        const std::pair<QAbstractButton*, const char*> texts[] = {
            {w.GetListBtn, "Добавить с&писком"}, {w.SaveListBtn, "&Сохранить список"},
            {w.B_rec, "&Записать"},               {w.LoadBinBtn, "За&лить образ"},
            {w.SaveBinBtn, "Сохранить &образ"},   {w.RadioButtonTA, "Тарвел-&А"},
            {w.RadioButtonTB, "Тарвел-&Б"}};
        for (const auto& [button, text] : texts) QCOMPARE(button->text(), QString::fromUtf8(text));
        QCOMPARE(w.Label2->text(), QString::fromUtf8("Выбор &устройства"));
        // The label's mnemonic moves the focus to the device selector.
        QCOMPARE(w.Label2->buddy(), w.DevSelect);
        QCOMPARE(w.sgrid->geometry().topLeft(), QPoint(4, 53));
        QCOMPARE(w.sgrid->width(), 529);
        QCOMPARE(w.sgrid->model()->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("Имя файла"));
        QCOMPARE(w.sgrid->height(), 33 * 17 + 34);
        // These columns of the model are hidden; the loop's message names the column that fails.
        for (int col : {1, 5, 7, 8, 9, 10, 11, 12, 13, 14}) QVERIFY2(w.sgrid->isColumnHidden(col), qPrintable(QString::number(col)));
        // Each shown column is as wide as its text area plus the grid line;
        // the file name takes the rest of the view.
        const std::pair<int, int> widths[] = {{0, 25}, {3, 75}, {4, 75}, {6, 85}};
        // The sum of those columns: 26 + 76 + 76 + 86 = 264 pixels.
        int others = 0;
        for (const auto& [col, width] : widths) {
            QVERIFY(!w.sgrid->isColumnHidden(col));
            QCOMPARE(w.sgrid->columnWidth(col), width + 1);
            others += width + 1;
        }
        // The file name column fills what is left of the viewport, so a 793-pixel viewport would
        // leave it 529 pixels.
        QCOMPARE(w.sgrid->columnWidth(2), w.sgrid->viewport()->width() - others);
    }

    // Builds the window by hand rather than through Fixture, so the settings path can be set
    // before FormCreate runs.
    void debugWindowIsTaller() {
        platform::testing::ScriptedMessageBox messages;
        platform::testing::ScriptedFileDialogs dialogs;
        platform::testing::FixedTempFolder temp;
        QTemporaryDir dir;
        QFile settings(dir.path() + "/sndload.inf");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // A settings file that has only a DEBUG line.
        settings.write("DEBUG 1\r\n");
        settings.close();
        TFmain w(messages, dialogs, temp);
        // Set before FormCreate, which is where the test expects the DEBUG line to take effect.
        w.core().settingsPath = settings.fileName().toStdString();
        w.FormCreate();
        w.show();
        // In debug mode the client area is 833 pixels high instead of 677, and Image1 is shown.
        QCOMPARE(w.Client->size(), QSize(775, 833));
        QCOMPARE(w.size(), QSize(775, 833 + w.MainMenu->height()));
        QVERIFY(w.Image1->isVisible());
    }

    // The capacity figures keep their bytes and add the size; above the
    // table, how long its voices play; nothing of the window moves for it.
    void figuresAndTotalPlayingTime() {
        Fixture f;
        auto& w = f.window;
        // Waits until the window is on screen, so isVisible() reflects the real state of each
        // label.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With an empty table the playing-time label is hidden.
        QVERIFY(!w.L_total->isVisible());
        QCOMPARE(w.L_list2->text(), QString("0"));
        QCOMPARE(w.L_free->text(), QString::fromUtf8("2097146880 (2,0 Гбайт)"));

        f.dialogs.openAnswers.push_back(std::vector{f.voiceOf("short.trv", 45)});
        QTest::mouseClick(w.B_add, Qt::LeftButton);
        QVERIFY(w.L_total->isVisible());
        QCOMPARE(w.L_total->text(), QString::fromUtf8("Всего: 45 с"));
        // The decimal point comes from the current locale, so the test passes under any locale.
        QCOMPARE(f.cell(1, loader::ColSeconds), QString("45") + QLocale().decimalPoint() + "0");
        f.dialogs.openAnswers.push_back(std::vector{f.voiceOf("long.trv", 705)});
        QTest::mouseClick(w.B_add, Qt::LeftButton);
        // 45 + 705 = 750 seconds, which is 12 minutes and 30 seconds.
        QCOMPARE(w.L_total->text(), QString::fromUtf8("Всего: 12 мин 30 с"));
        // 496640 + 7772672 bytes on the card.
        QCOMPARE(w.L_list2->text(), QString::fromUtf8("8269312 (8 Мбайт)"));
        QCOMPARE(w.L_free->text(), QString::fromUtf8("2088877568 (1,9 Гбайт)"));

        // A card too small for them: the excess, with its size.
        w.core().SetCardSectors(1034);
        w.core().RefreshTable();
        QCOMPARE(w.freelabel->text(), QString::fromUtf8("Излишек"));
        QCOMPARE(w.L_max2->text(), QString::fromUtf8("524288 (512 Кбайт)"));
        // The excess is what is used minus the capacity: 8269312 - 524288 = 7745024 bytes.
        QCOMPARE(w.L_free->text(), QString::fromUtf8("7745024 (7 Мбайт)"));

        // Every figure fits its label, inside the window; the total stands
        // clear of every other control and of the table.
        for (QLabel* figure : {w.L_list2, w.L_max2, w.L_free}) {
            QVERIFY2(figure->fontMetrics().horizontalAdvance(figure->text()) <= figure->contentsRect().width(),
                     qPrintable(figure->text()));
            QVERIFY(figure->geometry().right() < w.Client->width());
        }
        QVERIFY(w.L_total->fontMetrics().horizontalAdvance(w.L_total->text()) <= w.L_total->width());
        // Only direct children of the client area that are currently visible are checked for
        // overlap with the total.
        for (QWidget* other : w.Client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != w.L_total && other->isVisible())
                QVERIFY2(!other->geometry().intersects(w.L_total->geometry()), other->metaObject()->className());

        // Undone, the total follows the table.
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.L_total->text(), QString::fromUtf8("Всего: 45 с"));
    }

    // The selected rows show the desktop's highlight colour, and stay bold;
    // the others keep the window colour.
    void selectedRowsCarryTheHighlight() {
        Fixture f;
        auto& w = f.window;
        // After the add the last row is current; the click then makes row 2 current.
        f.add({"a.trv", "b.trv", "c.trv"});
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        f.clickRow(2);
        const QRect third = w.sgrid->visualRect(w.sgrid->model()->index(2, loader::ColType));
        // Ctrl+click adds row 3 to the selection, giving rows 2 and 3.
        QTest::mouseClick(w.sgrid->viewport(), Qt::LeftButton, Qt::ControlModifier, third.center());
        QCOMPARE(w.core().SelectedRows(), (std::vector<int>{2, 3}));
        const QImage table = w.sgrid->viewport()->grab().toImage();
        // The highlight and base colours are read from the group that matches whether the grid's
        // window is active, since an offscreen window may not be.
        const QPalette::ColorGroup group = w.sgrid->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
        const QColor highlight = w.sgrid->palette().color(group, QPalette::Highlight);
        const QColor base = w.sgrid->palette().color(group, QPalette::Base);
        QVERIFY(highlight != base);
        // Beside the short text of "Тип", away from the grid lines.
        const auto pixel = [&](int row) {
            const QRect cell = w.sgrid->visualRect(w.sgrid->model()->index(row - 1, loader::ColType));
            const qreal scale = table.devicePixelRatio();
            // The grabbed image is in device pixels, so the point in view coordinates is scaled by
            // the device pixel ratio.
            return table.pixelColor(QPoint(cell.right() - 6, cell.center().y()) * scale);
        };
        QCOMPARE(pixel(1), base);
        QCOMPARE(pixel(2), highlight);
        QCOMPARE(pixel(3), highlight);
        // isBold takes rows counted from 1, like the document.
        QVERIFY(loader::VoiceCellDelegate::isBold(w.core(), 2) && loader::VoiceCellDelegate::isBold(w.core(), 3));
        QVERIFY(!loader::VoiceCellDelegate::isBold(w.core(), 1));
    }

    void addingThroughTheDialog() {
        Fixture f;
        f.add({"one.trv", "two.trv", "three.TRV"});
        auto& w = f.window;
        QCOMPARE(w.sgrid->model()->rowCount(), 3);
        QCOMPARE(f.cell(3, loader::ColFileName), QString("three.TRV"));
        // Row numbers are padded to two digits.
        QCOMPARE(f.cell(3, loader::ColNumber), QString("03"));
        QCOMPARE(f.cell(1, loader::ColType), QString::fromUtf8("АДИКМ"));
        // The last added row, row 3, is current; the view counts rows from 0.
        QCOMPARE(w.sgrid->currentIndex().row(), 2);
        // 3 × 11264 = 33792 bytes, shown as 33 Кбайт.
        QCOMPARE(w.L_list2->text(), QString::fromUtf8("33792 (33 Кбайт)"));  // 3 × 11264
        for (QWidget* enabled : std::initializer_list<QWidget*>{w.B_play, w.SaveBinBtn, w.SaveListBtn,
                                                                w.B_del, w.B_delall})
            QVERIFY(enabled->isEnabled());
        // Writing to a card and loading an image onto a card stay disabled until a card is chosen.
        QVERIFY2(!w.B_rec->isEnabled() && !w.LoadBinBtn->isEnabled(), "no card chosen");
        // The scripted dialog records every request, so the filter it was given can be checked.
        QCOMPARE(f.dialogs.shown.at(0).filter, std::string("*.trv|*.trv"));

        QTest::mouseClick(w.B_delall, Qt::LeftButton);
        // Clearing the table leaves no row to delete, so B_del is disabled.
        QCOMPARE(w.sgrid->model()->rowCount(), 0);
        QVERIFY(!w.B_del->isEnabled());
    }

    // The rows added before a bad file, their totals and the commands they
    // allow are on view behind its message, from the dialog and from a list.
    void rowsBeforeAFailingFileShowBehindItsMessage() {
        // What the window shows at the moment a message box appears.
        struct Behind {
            int rows;
            QString total;
            bool saveList;
        };
        Fixture f;
        auto& w = f.window;
        std::vector<Behind> seen;
        // Called as each box is shown, so it records the table as the user would see it behind
        // that box.
        f.messages.onShow = [&](const platform::testing::ShownBox&) {
            seen.push_back({w.sgrid->model()->rowCount(), w.L_list2->text(), w.SaveListBtn->isEnabled()});
        };
        // The third file gets no voice written; it is filled with plain text below, so it cannot
        // be read as a voice.
        std::vector<std::string> files = {f.voice("a.trv"), f.voice("b.trv"),
                                          (f.dir.path() + "/bad.trv").toStdString(), f.voice("d.trv"),
                                          f.voice("e.trv")};
        QFile bad(QString::fromStdString(files[2]));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a voice");
        bad.close();
        f.dialogs.openAnswers.push_back(files);
        QTest::mouseClick(w.B_add, Qt::LeftButton);
        // Exactly one message box, for the bad file; the two rows added before it are already in
        // the table and counted.
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].rows, 2);
        QCOMPARE(seen[0].total, QString::fromUtf8("22528 (22 Кбайт)"));  // 2 × 11264
        QVERIFY(seen[0].saveList);
        // The files after the bad one are still added: four rows in all, that is a, b, d and e.
        QCOMPARE(w.sgrid->model()->rowCount(), 4);

        QTest::mouseClick(w.B_delall, Qt::LeftButton);
        seen.clear();
        // The cleared table is not kept in a list: asked first, "Нет".
        f.messages.answers = {platform::IDNO};
        // A list naming four voices, one of which does not exist.
        QFile list(f.dir.path() + "/set.txt");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("a.trv\r\nb.trv\r\nmissing.trv\r\nd.trv\r\n");
        list.close();
        f.dialogs.openAnswers.push_back(std::vector<std::string>{(f.dir.path() + "/set.txt").toStdString()});
        QTest::mouseClick(w.GetListBtn, Qt::LeftButton);
        // Two boxes appear: first the question about the cleared table, then the message for the
        // missing file, so the second snapshot is the one behind the missing file.
        QCOMPARE(seen.size(), std::size_t(2));
        QCOMPARE(seen[1].rows, 2);
        QCOMPARE(seen[1].total, QString::fromUtf8("22528 (22 Кбайт)"));
        QVERIFY(seen[1].saveList);
        // The files after the missing one are still added: a, b and d.
        QCOMPARE(w.sgrid->model()->rowCount(), 3);
    }

    // The menus hold every command, in order, each with its key shown; an
    // item is offered exactly when its button is (or, for the commands that
    // have none, when the command can act), and runs the button's command.
    void menusOfferEveryCommandAsItsButtonDoes() {
        Fixture f;
        auto& w = f.window;
        // The window's actions, in the same order the menus list them.
        const auto& a = w.actions;
        struct Item {
            QAction* action;
            const char* text;
            QKeySequence key;
            // nullptr for items that have no button of their own.
            QWidget* button;  // the button whose state and command it shares
        };
        const Item items[] = {
            {a.addVoices, "Добавить голоса…", Qt::Key_Insert, w.B_add},
            {a.openList, "Открыть список…", {}, w.GetListBtn},
            {a.saveList, "Сохранить список", {}, w.SaveListBtn},
            {a.saveImage, "Сохранить образ…", {}, w.SaveBinBtn},
            {a.addFromImage, "Добавить голоса из образа…", {}, nullptr},
            {a.quit, "Выход", {}, nullptr},
            {a.undo, "Отменить", Qt::CTRL | Qt::Key_Z, nullptr},
            {a.redo, "Повторить", Qt::CTRL | Qt::SHIFT | Qt::Key_Z, nullptr},
            {a.moveUp, "Вверх", Qt::CTRL | Qt::Key_Up, nullptr},
            {a.moveDown, "Вниз", Qt::CTRL | Qt::Key_Down, nullptr},
            {a.remove, "Удалить", Qt::Key_Delete, w.B_del},
            {a.clear, "Очистить таблицу", Qt::CTRL | Qt::SHIFT | Qt::Key_Delete, w.B_delall},
            {a.writeCard, "Записать", {}, w.B_rec},
            {a.writeImage, "Залить образ…", {}, w.LoadBinBtn},
            {a.readCard, "Прочитать карту в файл…", {}, nullptr},
            {a.addFromCard, "Добавить голоса с карты", {}, nullptr},
            {a.refreshCards, "Обновить список карт", {}, nullptr},
            {a.writeLog, "Вести журнал записи…", {}, nullptr},
            {a.help, "Справка", Qt::Key_F1, nullptr},
            {a.about, "О программе", {}, nullptr},
        };
        QStringList titles;
        QList<QAction*> listed;
        // Collects the top-level menu titles without their mnemonics, and every item that is not a
        // separator in menu order, so the items can be compared one by one with `items`.
        for (QAction* menu : w.MainMenu->actions()) {
            titles << menu->text().remove(u'&');
            for (QAction* item : menu->menu()->actions())
                if (!item->isSeparator()) listed << item;
        }
        QCOMPARE(titles, QStringList({QString::fromUtf8("Файл"), QString::fromUtf8("Правка"),
                                      QString::fromUtf8("Карта"), QString::fromUtf8("Справка")}));
        // The menus hold exactly the twenty items listed, with none more.
        QCOMPARE(listed.size(), qsizetype(std::size(items)));
        // The new controls carry their text as their name for a screen reader.
        QCOMPARE(w.B_cancel->accessibleName(), QString::fromUtf8("Отмена"));
        for (std::size_t i = 0; i < std::size(items); ++i) {
            QCOMPARE(listed[qsizetype(i)], items[i].action);
            QCOMPARE(items[i].action->text().remove(u'&'), QString::fromUtf8(items[i].text));
            // An empty QKeySequence in `items` means the item has no shortcut.
            QCOMPARE(items[i].action->shortcut(), items[i].key);
        }

        // Which items are offered, state by state; a button's item as its button.
        const auto offered = [&](const QStringList& expected) {
            QStringList on;
            for (const Item& item : items) {
                if (item.action->isEnabled()) on << item.action->text();
                if (item.button)
                    QVERIFY2(item.action->isEnabled() == item.button->isEnabled(), item.text);
            }
            QStringList want;
            for (const Item& item : items)
                if (expected.contains(QString::fromUtf8(item.text))) want << item.action->text();
            QCOMPARE(on, want);
        };
        const QStringList always = {QString::fromUtf8("Добавить голоса…"), QString::fromUtf8("Открыть список…"),
                                    QString::fromUtf8("Добавить голоса из образа…"), QString::fromUtf8("Выход"),
                                    QString::fromUtf8("Обновить список карт"), QString::fromUtf8("Вести журнал записи…"),
                                    QString::fromUtf8("Справка"),
                                    QString::fromUtf8("О программе")};
        const QStringList table = {QString::fromUtf8("Сохранить список"), QString::fromUtf8("Сохранить образ…"),
                                   QString::fromUtf8("Удалить"), QString::fromUtf8("Очистить таблицу")};
        // With an empty table only the items that need no rows are enabled.
        offered(always);
        f.add({"a.trv", "b.trv", "c.trv"});  // the last row selected
        // The last row is current, so it can move up but not down, and the add can be undone.
        offered(always + table + QStringList{QString::fromUtf8("Отменить"), QString::fromUtf8("Вверх")});
        f.clickRow(1);
        // With row 1 current it can move down but not up.
        offered(always + table + QStringList{QString::fromUtf8("Отменить"), QString::fromUtf8("Вниз")});

        // Each item runs its command.
        a.moveDown->trigger();
        QCOMPARE(f.names(), (std::vector<std::string>{"b.trv", "a.trv", "c.trv"}));
        QCOMPARE(w.core().Row(), 2);
        a.moveUp->trigger();
        QCOMPARE(f.names(), (std::vector<std::string>{"a.trv", "b.trv", "c.trv"}));
        // Removes the current row 1, which is a.trv again after the move back up.
        a.remove->trigger();
        QCOMPARE(f.names(), (std::vector<std::string>{"b.trv", "c.trv"}));
        // Undo restores the removed row, and that makes redo possible.
        a.undo->trigger();
        QCOMPARE(f.names(), (std::vector<std::string>{"a.trv", "b.trv", "c.trv"}));
        QVERIFY(a.redo->isEnabled());
        a.redo->trigger();
        QCOMPARE(f.names(), (std::vector<std::string>{"b.trv", "c.trv"}));
        a.clear->trigger();
        QVERIFY(f.names().empty());
        // Undo after clearing brings back the two rows that were there before.
        a.undo->trigger();
        QCOMPARE(f.names().size(), std::size_t(2));
        // The commands that ask for a file ask as their buttons do.
        for (const Item& item : items) {
            const bool asks = item.action == a.addVoices || item.action == a.openList || item.action == a.saveList ||
                              item.action == a.saveImage;
            if (!asks) continue;
            QVERIFY2(item.action->isEnabled(), item.text);
            const auto before = f.dialogs.shown.size();
            item.action->trigger();
            // Triggering the item opens one dialog; clicking its button opens a second, with the
            // same title and filter.
            QVERIFY2(f.dialogs.shown.size() == before + 1, item.text);
            const auto asked = f.dialogs.shown.back();
            QTest::mouseClick(item.button, Qt::LeftButton);
            QVERIFY2(f.dialogs.shown.size() == before + 2, item.text);
            QCOMPARE(f.dialogs.shown.back().title, asked.title);
            QCOMPARE(f.dialogs.shown.back().filter, asked.filter);
        }
        // None of these dialogs changed the table: it still has two rows.
        QCOMPARE(f.names().size(), std::size_t(2));

        // A build holds off every item but the guide and the about box.
        f.dialogs.saveAnswers.push_back((f.dir.path() + "/card.bix").toStdString());
        Probe probe;
        bool ran = false;
        // Runs while the build writes its first voice, the Probe's default.
        probe.job = [&] {
            ran = true;
            offered({QString::fromUtf8("Справка"), QString::fromUtf8("О программе")});
        };
        probe.watch(f.window.core());
        // Trigger returns only after the build has finished, since both the job's result and the
        // written image are checked right after it.
        a.saveImage->trigger();
        QVERIFY(ran);
        QVERIFY(QFile::exists(f.dir.path() + "/card.bix"));
    }

    // "Справка" opens the guide, F1 too; "О программе" names the program,
    // its version and licence and where the guide is.
    void helpAndAbout() {
        Fixture f;
        auto& w = f.window;
        // Waits until the window is active, so the F1 key reaches it.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // No guide window exists until it is first asked for.
        QVERIFY(!w.helpWindow());
        QTest::keyClick(&w, Qt::Key_F1);
        QVERIFY(w.helpWindow() && w.helpWindow()->isVisible());
        const QString guide = w.helpWindow()->toPlainText();
        for (const char* part : {"Записать", "Добавить голоса", "Отмена", "Esc", "Сохранить список"})
            QVERIFY2(guide.contains(QString::fromUtf8(part)), part);
        w.helpWindow()->close();
        // The menu item shows the guide again after it has been closed.
        w.actions.help->trigger();
        QVERIFY(w.helpWindow()->isVisible());

        w.actions.about->trigger();
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        const auto& box = f.messages.shown[0];
        QCOMPARE(box.caption, std::string("О программе"));
        QVERIFY(box.icon == platform::Icon::Information);
        // The box must name the application title, the version, the licence, and the help item in
        // guillemets.
        for (const std::string& part : {std::string(loader::kApplicationTitle), "Версия " + loader::FileVersionText(),
                                        std::string("Лицензия"), std::string("«Справка»")})
            QVERIFY2(box.text.find(part) != std::string::npos, part.c_str());
        w.helpWindow()->close();
        // Quit hides the main window.
        w.actions.quit->trigger();
        QVERIFY(!w.isVisible());
    }

    // The empty table says how to fill it, in its view, until it has a row.
    void emptyTableSaysWhatToDo() {
        Fixture f;
        auto& w = f.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Pixels of the view's middle band that are not its background.
        const auto ink = [&] {
            const QImage view = w.sgrid->viewport()->grab().toImage();
            const QRgb background = view.pixel(view.width() - 3, view.height() - 3);
            int count = 0;
            for (int y = view.height() / 2 - 30; y < view.height() / 2 + 30; ++y)
                for (int x = 0; x < view.width(); ++x) count += view.pixel(x, y) != background;
            return count;
        };
        // More than 100 such pixels count as the hint being drawn.
        QVERIFY2(ink() > 100, "no text in the empty table");
        f.add({"a.trv"});
        // With one row the band shows no ink, so the hint is gone.
        QCOMPARE(ink(), 0);
        QTest::mouseClick(w.B_delall, Qt::LeftButton);
        // Clearing the table brings the hint back.
        QVERIFY(ink() > 100);
    }

    // Labels show file names and figures as they are, never as markup, and
    // every text, the busy strip's too, fits its label whole.
    void labelsArePlainAndFitTheirText() {
        Fixture f;
        auto& w = f.window;
        // The busy strip is shown first, so its label is measured too.
        w.core().buildObserver->showBusyPanel(true);
        QCOMPARE(w.StaticT2->text(), QString::fromUtf8("Обработка файлов..."));
        const auto labels = w.findChildren<QLabel*>();
        QVERIFY(labels.size() >= 10);
        for (const QLabel* l : labels) {
            // Every label must be plain text, so a file name is never read as markup.
            QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->text()));
            // TextShowMnemonic keeps a `&` from being counted as a visible character when
            // measuring.
            const int needed = QFontMetrics(l->font()).size(Qt::TextShowMnemonic, l->text()).width();
            QVERIFY2(needed <= l->contentsRect().width(),
                     qPrintable(QString("%1: %2 > %3").arg(l->text()).arg(needed).arg(l->contentsRect().width())));
        }
        QCOMPARE(QFontInfo(w.StaticT2->font()).family(), QString("Liberation Sans"));
        // Every job's words fit the strip under the table.
        for (const char* text : {"Обработка файлов...", "Заливка голосов...", "Проверка...", "Чтение карты...",
                                 "Извлечение голосов..."}) {
            // Each text is set in turn and measured in the strip label's own font.
            w.showBusyStrip(true, QString::fromUtf8(text));
            QVERIFY2(QFontMetrics(w.StaticT2->font()).horizontalAdvance(w.StaticT2->text()) <=
                         w.StaticT2->contentsRect().width(),
                     text);
        }
        // Hides the busy panel again once the check is done.
        w.core().buildObserver->showBusyPanel(false);
    }

    // The grid's columns fit its view with or without the vertical scroll
    // bar, cannot be dragged wider, and the figures' headers align with them.
    void gridColumnsFitTheView() {
        Fixture f;
        auto& w = f.window;
        auto* header = w.sgrid->horizontalHeader();
        // The seconds and size headers are right-aligned, and the file name header left-aligned.
        for (int col : {loader::ColSeconds, loader::ColSize})
            QVERIFY(w.sgrid->model()->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                    Qt::AlignRight);
        QVERIFY(w.sgrid->model()->headerData(loader::ColFileName, Qt::Horizontal, Qt::TextAlignmentRole)
                    .value<Qt::Alignment>() & Qt::AlignLeft);
        // Three rows fit without a vertical scroll bar; sixty do not, so both cases of the bar are
        // checked.
        for (int rows : {3, 60}) {
            QStringList names;
            for (int i = 0; i < rows; ++i) names << QString("v%1.trv").arg(i);
            f.add(names);
            // Lets the view lay itself out after the rows arrive, so the scroll bar and column
            // widths are up to date.
            QCoreApplication::processEvents();
            int total = 0;
            for (int col = 0; col < loader::kColumnCount; ++col) {
                if (w.sgrid->isColumnHidden(col)) continue;
                total += w.sgrid->columnWidth(col);
                // No visible column may be resized by dragging.
                QVERIFY2(header->sectionResizeMode(col) != QHeaderView::Interactive, qPrintable(QString::number(col)));
            }
            QVERIFY2(total <= w.sgrid->viewport()->width(),
                     qPrintable(QString("%1 > %2").arg(total).arg(w.sgrid->viewport()->width())));
            QVERIFY(w.sgrid->columnWidth(loader::ColFileName) >= 200);
            // The columns never need horizontal scrolling.
            QCOMPARE(w.sgrid->horizontalScrollBar()->maximum(), 0);
            w.sgrid->setFocus();
            // Moving right past the last column and pressing End must not scroll the view
            // sideways: the number column stays at x 0.
            for (int i = 0; i < 6; ++i) QTest::keyClick(w.sgrid, Qt::Key_Right);
            QTest::keyClick(w.sgrid, Qt::Key_End);
            QCOMPARE(w.sgrid->columnViewportPosition(loader::ColNumber), 0);
            // Clears the table, so the second pass has 60 rows rather than 63.
            QTest::mouseClick(w.B_delall, Qt::LeftButton);
        }
    }

    void ctrlArrowsMoveTheVoice() {
        Fixture f;
        f.add({"a.trv", "b.trv", "c.trv"});
        auto& w = f.window;
        w.sgrid->setFocus();
        // Row 3 (c) is current after the add; Ctrl+Up swaps it with row 2.
        QTest::keyClick(w.sgrid, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(f.cell(2, loader::ColFileName), QString("c.trv"));
        QCOMPARE(f.cell(3, loader::ColFileName), QString("b.trv"));
        QCOMPARE(w.core().Row(), 2);
        // The number column follows the position, not the voice, so row 2 shows "02" after the
        // swap.
        QCOMPARE(f.cell(2, loader::ColNumber), QString("02"));

        QTest::keyClick(w.sgrid, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f.cell(3, loader::ColFileName), QString("c.trv"));
        QCOMPARE(w.core().Row(), 3);
        // Ctrl+Down on the last row leaves it where it is.
        QTest::keyClick(w.sgrid, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(w.core().Row(), 3);

        // A plain arrow moves only the selection: row 2 becomes current with b still in it.
        QTest::keyClick(w.sgrid, Qt::Key_Up);
        QCOMPARE(w.core().Row(), 2);
        QCOMPARE(f.cell(2, loader::ColFileName), QString("b.trv"));
    }

    void modelSwitchShowsTheScreen() {
        Fixture f;
        auto& w = f.window;
        QTest::mouseClick(w.RadioButtonTB, Qt::LeftButton);
        QVERIFY(w.oledscreen->isVisible());
        // The screen preview is 80 by 144 pixels.
        QCOMPARE(w.oledscreen->size(), QSize(80, 144));
        QTest::mouseClick(w.RadioButtonTA, Qt::LeftButton);
        QVERIFY(!w.oledscreen->isVisible());
    }

    void previewFollowsModelAndSelection() {
        Fixture f;
        auto& w = f.window;
        // Includes Cyrillic names and one with brackets.
        f.add({"Утка.trv", "Гусь [зов].trv", "Лось.trv", "Тетерев.trv", "Рябчик.trv", "Глухарь.trv"});
        QTest::mouseClick(w.RadioButtonTB, Qt::LeftButton);
        QVERIFY(w.oledscreen->isVisible());
        // The last added row, row 6, is current, and the preview shows it.
        QCOMPARE(shown(w.oledscreen), expectedPreview(f.names(), 6));
        // A lit pixel of the top item's text, as a person would see it.
        const QImage top = shown(w.oledscreen).copy(8, 8, 64, 32);
        bool lit = false;
        for (int y = 0; y < top.height() && !lit; ++y)
            for (int x = 0; x < top.width() && !lit; ++x) lit = top.pixel(x, y) == qRgb(192, 255, 0);
        QVERIFY(lit);

        f.clickRow(2);
        QCOMPARE(w.core().Row(), 2);
        QCOMPARE(shown(w.oledscreen), expectedPreview(f.names(), 2));
        // After the delete row 2 is current again, now holding the next voice, and the preview
        // follows.
        QTest::mouseClick(w.B_del, Qt::LeftButton);
        QCOMPARE(shown(w.oledscreen), expectedPreview(f.names(), 2));
        QTest::mouseClick(w.B_delall, Qt::LeftButton);
        // An empty table gives the preview of no names at row 0.
        QCOMPARE(shown(w.oledscreen), expectedPreview({}, 0));
    }

    void escDuringBuildCancels_data() {
        // false presses Esc, true clicks the cancel button.
        QTest::addColumn<bool>("button");
        QTest::newRow("Esc") << false;
        QTest::newRow("Отмена") << true;
    }

    // Esc, or "Отмена" in the strip under the table, stops a build.
    void escDuringBuildCancels() {
        QFETCH(bool, button);
        Fixture f;
        auto& w = f.window;
        f.add({"a.trv", "b.trv", "c.trv"});
        f.clickRow(3);
        // The image the build would write; the test checks that it never appears.
        const QString image = f.dir.path() + "/card.bix";
        f.dialogs.saveAnswers.push_back(image.toStdString());
        Probe probe;
        bool stripShown = false;
        // Checks where the strip sits while the build runs, then cancels it with the button.
        probe.job = [&] {
            // The strip covers none of the table.
            stripShown = w.B_cancel->isVisible() && w.B_cancel->isEnabled() && w.StaticT1->isVisible() &&
                         !w.StaticT1->geometry().intersects(w.sgrid->geometry()) &&
                         !w.B_cancel->geometry().intersects(w.sgrid->geometry()) &&
                         !w.StaticT2->geometry().intersects(w.sgrid->geometry()) &&
                         w.Client->rect().contains(w.B_cancel->geometry());
            QTest::mouseClick(w.B_cancel, Qt::LeftButton);
        };
        if (button)
            probe.watch(w.core());
        else  // Esc waits in the queue until the build's first voice.
            QCoreApplication::postEvent(w.sgrid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        // Returns once the build has stopped.
        w.SaveBinBtn->click();
        // Only the button case runs the Probe, so only that case checks the strip.
        QVERIFY(stripShown || !button);
        QVERIFY(!w.B_cancel->isVisible());
        QVERIFY(!QFile::exists(image));
        // A cancelled build leaves neither the image nor a ".part" file behind.
        QVERIFY(!QFile::exists(image + ".part"));
        // Cancelling shows no message.
        QVERIFY(f.messages.shown.empty());
        // The first row is current again, both in the document and in the view.
        QCOMPARE(w.core().Row(), 1);
        QCOMPARE(w.sgrid->currentIndex().row(), 0);
        QVERIFY(!w.StaticT1->isVisible() && !w.StaticT2->isVisible());
        QVERIFY(!w.core().jobRunning());
        QVERIFY(w.SaveBinBtn->isEnabled() && w.B_add->isEnabled());
    }

    // In the debug window Image1 shows each glyph and picture of the screen
    // model as the build makes it.
    void debugViewFollowsThePicturesOfABuild() {
        Fixture f;
        auto& w = f.window;
        // Debug mode is switched on directly, without a settings file.
        w.core().DebugMode = 1;
        f.add({"a.trv", "b.trv"});
        QTest::mouseClick(w.RadioButtonTB, Qt::LeftButton);
        // With the TarvelB model in debug mode, Image1 is shown.
        QVERIFY(w.Image1->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Collects every different picture Image1 paints from here until the end of the test.
        PaintWatcher watcher(w.Image1);
        f.dialogs.saveAnswers.push_back((f.dir.path() + "/card.bix").toStdString());
        QTest::mouseClick(w.SaveBinBtn, Qt::LeftButton);
        // The only message is the one saying the image was saved.
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        QCOMPARE(f.messages.shown[0].text, loader::ImageSavedText((f.dir.path() + "/card.bix").toStdString()));
        // The ten large digits alone are ten different pictures.
        QVERIFY2(watcher.pictures.size() >= 10, qPrintable(QString::number(watcher.pictures.size())));
    }

    // A build runs off the window's thread: the window's event loop runs and
    // the table is painted while voices are written.
    void windowPaintsDuringABuild() {
        Fixture f;
        auto& w = f.window;
        f.add({"a.trv", "b.trv", "c.trv"});
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        f.dialogs.saveAnswers.push_back((f.dir.path() + "/card.bix").toStdString());
        // Counts the viewport's paint events that arrive while the document is running a build.
        struct PaintCounter : QObject {
            loader::LoaderDocument* document = nullptr;
            int paintsDuringBuild = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint && document->job() == loader::Job::Build) ++paintsDuringBuild;
                return false;
            }
        } counter;
        counter.document = &w.core();
        w.sgrid->viewport()->installEventFilter(&counter);
        bool timerRan = false;
        // A zero-delay timer runs only once the event loop turns; if it sees a job running, the
        // loop ran during the build.
        QTimer::singleShot(0, &w, [&] { timerRan = w.core().jobRunning(); });
        w.SaveBinBtn->click();
        // The filter is removed before the checks.
        w.sgrid->viewport()->removeEventFilter(&counter);
        QVERIFY(timerRan);
        QVERIFY(counter.paintsDuringBuild > 0);
        // The build still ends with the single message that the image was saved.
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        QCOMPARE(f.messages.shown[0].text, loader::ImageSavedText((f.dir.path() + "/card.bix").toStdString()));
    }

    void buildHoldsOffCommands() {
        Fixture f;
        auto& w = f.window;
        w.core().DebugMode = 1;
        f.add({"a.trv", "b.trv", "c.trv"});
        QTest::mouseClick(w.RadioButtonTB, Qt::LeftButton);
        const QString image = f.dir.path() + "/card.bix";
        f.dialogs.saveAnswers.push_back(image.toStdString());
        Probe probe;
        // The job runs while the second voice is being written.
        probe.voice = 2;  // while the second voice is written: the first is
        bool ran = false;
        probe.job = [&] {
            ran = true;
            // The strip shows the build's text while it runs.
            QVERIFY(w.StaticT1->isVisible() && w.StaticT2->isVisible());
            QCOMPARE(w.StaticT2->text(), QString::fromUtf8("Обработка файлов..."));
            // Every command control is disabled for the whole of the build.
            for (QWidget* command : f.commands()) QVERIFY2(!command->isEnabled(), command->metaObject()->className());
            QCOMPARE(w.core().Row(), 2);
            // Row 1 is drawn in bold and row 2 is not while the build writes the second voice.
            QVERIFY(loader::VoiceCellDelegate::isBold(w.core(), 1));
            QVERIFY(!loader::VoiceCellDelegate::isBold(w.core(), 2));
            // The preview follows the voice being written.
            QCOMPARE(shown(w.oledscreen), expectedPreview(f.names(), 2));
            // The table stays as it is: no click, key or close acts.
            w.sgrid->setFocus();
            QTest::keyClick(w.sgrid, Qt::Key_Up, Qt::ControlModifier);
            f.clickRow(3);
            QTest::mouseClick(w.B_delall, Qt::LeftButton);
            QTest::mouseClick(w.SaveBinBtn, Qt::LeftButton);
            // close() returns false while the build runs, so the window stays open.
            QVERIFY(!w.close());
            QCOMPARE(w.core().Row(), 2);
        };
        probe.watch(w.core());
        w.SaveBinBtn->click();
        QVERIFY(ran);
        QCOMPARE(f.names(), (std::vector<std::string>{"a.trv", "b.trv", "c.trv"}));
        // One dialog for adding the voices and one for saving the image; the click on SaveBinBtn
        // inside the job opened none.
        QCOMPARE(f.dialogs.shown.size(), std::size_t(2));  // the voices' and the image's
        QVERIFY(QFile::exists(image));
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        // What was saved, and where: the name and the size of the file.
        QCOMPARE(QString::fromStdString(f.messages.shown[0].text),
                 QString::fromUtf8("Готово\nОбраз сохранён: ") + QFileInfo(image).fileName() + ", " +
                     QString::fromStdString(loader::SizeText(QFileInfo(image).size())));
        QCOMPARE(f.messages.shown[0].caption, std::string("Сообщение"));
        QVERIFY(f.messages.shown[0].icon == platform::Icon::Information);
        QVERIFY(!w.StaticT1->isVisible());
        QCOMPARE(w.core().Row(), 1);
        // After the build every command is enabled again except the two that need a chosen card.
        for (QWidget* command : f.commands()) {
            const bool cardOnly = command == w.B_rec || command == w.LoadBinBtn;
            QVERIFY2(command->isEnabled() != cardOnly, command->metaObject()->className());
        }
        // The debug view keeps the last picture the build made.
        QCOMPARE(w.Image1->pixmap().size(), QSize(37, 43));
    }

    // Two lists in two folders, each naming a voice "owl.trv" of its own
    // length: the image holds the voices the rows show, whatever folder the
    // second list or the dialogs went to.
    void twoListsInTwoFoldersBuildTheirOwnVoices() {
        Fixture f;
        auto& w = f.window;
        const QString first = f.dir.path() + "/first", second = f.dir.path() + "/second";
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
        // The two voices have 1000 and 3000 samples, so 500 and 1500 bytes of data.
        const std::pair<QString, int> folders[] = {{first, 1000}, {second, 3000}};
        for (const auto& [folder, samples] : folders) {
            // The voice data is filled with 0x11, so it is not all zeros.
            voice::WriteVoiceFile((folder + "/owl.trv").toStdString(),
                                  voice::VoiceFileHeader::ForSamples(samples, voice::VoiceEncoding::Adpcm4),
                                  std::vector<uint8_t>(std::size_t(samples + 1) / 2, 0x11));
            QFile list(folder + "/set.txt");
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write("owl.trv\r\n");
            list.close();
            // Each list names only "owl.trv" and is opened from its own folder, so each row must
            // take the voice from the folder of its own list.
            f.dialogs.openAnswers.push_back(std::vector<std::string>{(folder + "/set.txt").toStdString()});
            QTest::mouseClick(w.GetListBtn, Qt::LeftButton);
        }
        QCOMPARE(f.names(), (std::vector<std::string>{"owl.trv", "owl.trv"}));
        // The size column shows the data bytes of each voice: 500 and 1500.
        QCOMPARE(f.cell(1, loader::ColSize), QString("500"));
        QCOMPARE(f.cell(2, loader::ColSize), QString("1500"));
        const QString image = f.dir.path() + "/card.bix";
        f.dialogs.saveAnswers.push_back(image.toStdString());
        QTest::mouseClick(w.SaveBinBtn, Qt::LeftButton);
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        QCOMPARE(f.messages.shown[0].text, loader::ImageSavedText(image.toStdString()));

        QFile file(image);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // 64 blocks of directory, then one block and three blocks of voice.
        QCOMPARE(bytes.size(), (64 + 1 + 3) * 512);
        // Reads three bytes as a little-endian 24-bit number from entry k, where each entry is 16
        // bytes and `at` is the offset inside it.
        const auto entry = [&](int k, int at) {
            const auto b = [&](int i) { return uint32_t(uint8_t(bytes[16 * k + at + i])); };
            return b(0) | b(1) << 8 | b(2) << 16;
        };
        const uint32_t samples[] = {1000, 3000};
        const uint32_t starts[] = {64, 65};
        for (int k = 1; k <= 2; ++k) {
            // The first voice starts right after the directory at block 64, and the second at
            // block 65 because the first took one block.
            QCOMPARE(entry(k, 0), starts[k - 1]);
            // The field at offset 3 holds the sample count negated in 24 bits; 1000 is stored as
            // 0xFFFC18, and 0x1000000 - 0xFFFC18 = 1000.
            QCOMPARE((0x1000000 - entry(k, 3)) & 0xFFFFFF, samples[k - 1]);
        }
    }

    // Closing the window over edits not kept in a list asks first: Да saves
    // the list and closes only once it is saved, Нет closes, Отмена (and Esc)
    // keeps the window as it was.
    void closingAsksAboutUnsavedChanges() {
        // The answer given in the box, the save dialog's answer (empty means the dialog was
        // cancelled), and whether the window should close.
        struct Case {
            const char* what;
            int answer;
            std::optional<std::string> saveAs;
            bool closes;
        };
        const Case cases[] = {
            {"Да", platform::IDYES, "kept.txt", true},
            {"Да, the save dialog cancelled", platform::IDYES, std::nullopt, false},
            {"Нет", platform::IDNO, std::nullopt, true},
            {"Отмена", platform::IDCANCEL, std::nullopt, false},
        };
        for (const Case& c : cases) {
            // Each case gets a new fixture, so the answers and the table are new each time.
            Fixture f;
            auto& w = f.window;
            QVERIFY(!w.tableModified());
            f.add({"a.trv", "b.trv"});
            QVERIFY2(w.tableModified(), c.what);
            const std::string kept = (f.dir.path() + "/kept.txt").toStdString();
            f.messages.answers = {c.answer};
            // One answer for the save dialog: the path for "Да", or a cancelled dialog.
            f.dialogs.saveAnswers = {c.saveAs ? std::optional<std::string>(kept) : std::nullopt};
            // close() returns whether the window really closed.
            QCOMPARE(w.close(), c.closes);
            QCOMPARE(w.isVisible(), !c.closes);
            QCOMPARE(f.messages.shown.size(), std::size_t(1));
            QCOMPARE(f.messages.shown[0].text, std::string("Сохранить изменения в списке?"));
            QCOMPARE(f.messages.shown[0].caption, std::string("Предупреждение"));
            QCOMPARE(f.messages.shown[0].buttons, platform::Buttons::YesNoCancel);
            // Whatever the answer, the table itself is not changed.
            QCOMPARE(f.names(), (std::vector<std::string>{"a.trv", "b.trv"}));
            QCOMPARE(QFile::exists(QString::fromStdString(kept)), bool(c.saveAs));
            // The table counts as saved only when the list file was written.
            QCOMPARE(w.tableModified(), !c.saveAs);
        }
        // A table with nothing new closes without a word, and so does one kept.
        Fixture f;
        // A fresh window with no edits closes and shows no box.
        QVERIFY(f.window.close());
        QVERIFY(f.messages.shown.empty());
    }

    // Opening another list over edits asks first; the model chosen when a list
    // is saved comes back when it is opened again.
    void listsKeepTheirModel() {
        // This folder outlives both fixtures, so the list and the models file made by the first
        // can be read by the second.
        const QTemporaryDir work;
        const auto in = [&](const char* name) { return (work.path() + "/" + name).toStdString(); };
        // Two small 8-bit PCM voices, each of 100 samples.
        for (const char* name : {"a.trv", "b.trv"})
            voice::WriteVoiceFile(in(name), voice::VoiceFileHeader::ForSamples(100, voice::VoiceEncoding::Pcm8),
                                  std::vector<uint8_t>(100, 1));
        const std::string list = in("birds.txt"), other = in("other.txt");
        {
            Fixture f;
            auto& w = f.window;
            // The list models are kept in this file, so the second fixture sees what the first
            // saved.
            w.core().listModelsFile = in("models.ini");
            f.dialogs.openAnswers.push_back(std::vector<std::string>{in("a.trv"), in("b.trv")});
            QTest::mouseClick(w.B_add, Qt::LeftButton);
            QTest::mouseClick(w.RadioButtonTB, Qt::LeftButton);
            QVERIFY(w.core().Model == loader::DeviceModel::TarvelB);
            f.dialogs.saveAnswers.push_back(list);
            QTest::mouseClick(w.SaveListBtn, Qt::LeftButton);
            // Saving the list leaves nothing to save, and shows no message.
            QVERIFY(!w.tableModified());
            QVERIFY(f.messages.shown.empty());
        }
        // The same list under another path, used to show that the model is kept per file.
        QVERIFY(QFile::copy(QString::fromStdString(list), QString::fromStdString(other)));
        Fixture f;
        auto& w = f.window;
        w.core().listModelsFile = in("models.ini");
        // The added row makes the table count as changed, so opening a list asks first.
        f.add({"c.trv"});
        // Отмена: the list is not opened.
        f.messages.answers = {platform::IDCANCEL};
        f.dialogs.openAnswers.push_back(std::vector<std::string>{list});
        QTest::mouseClick(w.GetListBtn, Qt::LeftButton);
        // The table is unchanged and one question was asked.
        QCOMPARE(f.names(), std::vector<std::string>{"c.trv"});
        QCOMPARE(f.messages.shown.size(), std::size_t(1));
        // Another list is another file: it has no model of its own yet.
        QTest::mouseClick(w.B_delall, Qt::LeftButton);
        f.messages.answers = {platform::IDNO};
        f.dialogs.openAnswers.push_back(std::vector<std::string>{other});
        QTest::mouseClick(w.GetListBtn, Qt::LeftButton);
        QCOMPARE(f.names(), (std::vector<std::string>{"a.trv", "b.trv"}));
        // The copied list opens with the default model.
        QVERIFY(w.RadioButtonTA->isChecked());
        // The list as it was saved opens with its model and nothing to save.
        QTest::mouseClick(w.B_delall, Qt::LeftButton);
        f.messages.answers = {platform::IDNO};
        f.dialogs.openAnswers.push_back(std::vector<std::string>{list});
        QTest::mouseClick(w.GetListBtn, Qt::LeftButton);
        QCOMPARE(f.names(), (std::vector<std::string>{"a.trv", "b.trv"}));
        QVERIFY(w.RadioButtonTB->isChecked());
        QVERIFY(w.core().Model == loader::DeviceModel::TarvelB);
        QVERIFY(!w.tableModified());
        // Three questions in all: one for each attempt to open a list.
        QCOMPARE(f.messages.shown.size(), std::size_t(3));
    }

    void clickReactsOncePerClick() {
        Fixture f;
        auto& w = f.window;
        f.add({"a.trv", "b.trv", "c.trv"});
        std::vector<std::string> played;
        // Listening is always on, and playing only records the file name and returns 0.
        w.core().hooks.Listening = [] { return true; };
        w.core().hooks.PlayVoice = [&](const std::string& path) {
            played.push_back(platform::ExtractFileName(path));
            return 0;
        };
        // Row 3 was current after the add, so clicking row 1 changes the selection and plays it.
        f.clickRow(1);  // another row: the selection change is the click
        f.clickRow(1);  // the same row again: plays it afresh
        f.clickRow(2);
        QCOMPARE(played, (std::vector<std::string>{"a.trv", "a.trv", "b.trv"}));
    }

    // The window follows the document's job as it starts and ends, whoever
    // starts it: nothing tells the window to look again.
    void commandsFollowAJobWithoutBeingTold() {
        Fixture f;
        auto& w = f.window;
        f.add({"a.trv", "b.trv"});
        auto& a = w.actions;
        // Controls and items that a running job turns off.
        const std::vector<QWidget*> buttons = {w.B_add, w.B_del, w.B_delall, w.B_play, w.GetListBtn,
                                               w.SaveListBtn, w.SaveBinBtn, w.RadioButtonTA, w.RadioButtonTB};
        const std::vector<QAction*> items = {a.addVoices, a.openList, a.saveList, a.saveImage, a.quit,
                                             a.undo, a.moveUp, a.remove, a.clear, a.refreshCards};
        // True when every listed control and item is enabled exactly as `expected` says.
        const auto free = [&](bool expected) {
            for (QWidget* b : buttons)
                if (b->isEnabled() != expected) return false;
            for (QAction* i : items)
                if (i->isEnabled() != expected) return false;
            return true;
        };
        QVERIFY(free(true));
        for (const loader::Job job : {loader::Job::Build, loader::Job::CardWrite, loader::Job::Import}) {
            {
                // While this object exists the document counts the job as running; when it goes
                // out of scope the job ends, and the window must follow both.
                loader::LoaderDocument::RunningJob running(w.core(), job);
                QVERIFY(free(false));
            }
            QVERIFY(free(true));
        }
    }

    void escapeRequestsCancel() {
        Fixture f;
        // Makes the window active before the key is pressed.
        f.window.activateWindow();
        QTest::keyClick(f.window.sgrid, Qt::Key_Escape);
        // Esc with no job running still sets the document's cancel request.
        QVERIFY(f.window.core().cancelToken().cancelled());
    }
};

// QTEST_MAIN creates the application and runs each private slot of the class in turn; the moc file
// is included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TFmainTest)
#include "loader_window_test.moc"
