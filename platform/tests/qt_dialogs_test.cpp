/*
 * Drives the platform's Qt message box and file dialogs through their real modal windows. Each
 * test first queues an answer with whenShown, then makes the blocking call (show,
 * confirmOverwrite, openFiles, saveFile or chooseFolder). The answer runs inside that call's own
 * event loop: it reads what the window shows, then clicks, types or rejects to close it. What it
 * records is captured by reference and checked only after the call returns. All tests share the
 * one application from testApplication and its temporary settings folder. So tests that depend on
 * the remembered start folder clear or set the dialogs/folder key themselves, and tests that
 * accept files restore the current directory afterwards.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>

#include "platform/tests/test_application.h"
#include "platform/ui/qt_file_dialogs.h"
#include "platform/ui/qt_message_box.h"

namespace {

// Runs `answer` on the modal window as soon as the message loop shows it.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> answer) {
    // A zero-delay single shot fires only once an event loop runs, and here that loop is the modal
    // one started by the following blocking call. So whenShown must come before that call, and
    // each queued answer is used by one window only.
    QTimer::singleShot(0, [answer] {
        // The active modal widget is the window the blocking call just opened; if it is not of the
        // expected Dialog type the cast yields null and the test fails.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

TEST(QtMessageBox, ReturnsTheCodeOfThePressedButton) {
    using platform::Buttons;
    // Each row names the button to click by its shown label, the code show must return for it, and
    // the Qt icon the box must carry for the platform icon.
    const struct {
        Buttons buttons;
        platform::Icon icon;
        const char* press;
        int code;
        QMessageBox::Icon qtIcon;
    } cases[] = {
        {Buttons::Ok, platform::Icon::None, "ОК", platform::IDOK, QMessageBox::NoIcon},
        {Buttons::OkCancel, platform::Icon::Error, "ОК", platform::IDOK, QMessageBox::Critical},
        {Buttons::OkCancel, platform::Icon::Error, "Отмена", platform::IDCANCEL, QMessageBox::Critical},
        {Buttons::YesNo, platform::Icon::Warning, "Да", platform::IDYES, QMessageBox::Warning},
        {Buttons::YesNo, platform::Icon::Warning, "Нет", platform::IDNO, QMessageBox::Warning},
        {Buttons::AbortRetryIgnore, platform::Icon::None, "Прервать", platform::IDABORT, QMessageBox::NoIcon},
        {Buttons::AbortRetryIgnore, platform::Icon::None, "Повтор", platform::IDRETRY, QMessageBox::NoIcon},
        {Buttons::AbortRetryIgnore, platform::Icon::Information, "Пропустить", platform::IDIGNORE,
         QMessageBox::Information},
    };
    // Widgets need the application object before any box is built; testApplication makes it on the
    // first call and returns the same one afterwards.
    platform::testing::testApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The box can only be inspected from inside its own loop, so title, text and icon are
        // copied out before the matching button is clicked, which closes the box and lets show
        // return.
        whenShown<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            for (auto* b : box.buttons())
                if (b->text() == QString::fromUtf8(c.press)) b->click();
        });
        platform::QtMessageBox box;
        // The message comes first and the caption second: the test expects the caption as the
        // window title and the message as the box's text.
        EXPECT_EQ(box.show("/rec/сова.wav", "Не Wav-файл", c.buttons, c.icon), c.code);
        EXPECT_EQ(title, QString::fromUtf8("Не Wav-файл"));
        EXPECT_EQ(text, QString::fromUtf8("/rec/сова.wav"));
        EXPECT_EQ(icon, c.qtIcon);
    }
}

// Enter presses the default button. Before something of the user's is
// overwritten that is the answer that keeps it; elsewhere the first.
TEST(QtMessageBox, EnterKeepsTheCardWhenAskedBeforeAnOverwrite) {
    using platform::Buttons;
    // The rows differ only in which button Enter must press: No or Cancel when asked before an
    // overwrite, Yes or OK otherwise.
    const struct {
        Buttons buttons;
        bool overwrite;
        int enter;
    } cases[] = {
        {Buttons::YesNo, true, platform::IDNO},       {Buttons::OkCancel, true, platform::IDCANCEL},
        {Buttons::YesNo, false, platform::IDYES},     {Buttons::OkCancel, false, platform::IDOK},
    };
    platform::testing::testApplication();
    for (const auto& c : cases) {
        // Every case is tried with both Enter and Escape, and Escape must give SafeAnswer of the
        // button set whether or not it is an overwrite.
        for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::to_string(int(c.buttons)) + (c.overwrite ? " overwrite " : " ") + std::to_string(key));
            whenShown<QMessageBox>([&](QMessageBox& box) {
                QTest::keyClick(&box, Qt::Key(key));
                // If the key left the box open, rejecting it keeps the blocking call from waiting
                // forever, and the expectation below then reports the mismatch.
                if (box.isVisible()) box.reject();
            });
            platform::QtMessageBox box;
            const int answer = c.overwrite ? box.confirmOverwrite("Карта", "Предупреждение", c.buttons,
                                                                  platform::Icon::Warning)
                                           : box.show("Карта", "Предупреждение", c.buttons, platform::Icon::Warning);
            EXPECT_EQ(answer, key == Qt::Key_Escape ? platform::SafeAnswer(c.buttons) : c.enter);
        }
    }
}

// What a shown box looked like: its buttons left to right, how it reads its
// text, and its width.
struct ShownBox {
    // Button labels in on-screen order, left to right, not the order in which the box holds them.
    QStringList buttons;
    // Stays AutoText, and labelText stays empty, if the box has no label with the expected object
    // name.
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
    // Read before Esc is sent, while the box is still laid out on screen.
    int width = 0;
    QString escapes;  // the button Esc pressed
};

// Shows a box with no icon, records its buttons, label and width, then presses Esc and records
// which button that clicked. Recording comes first because Esc may close the box. The code show
// returns is written to code when a pointer is given.
ShownBox showAndLook(const std::string& text, const std::string& caption,
                     platform::Buttons buttons, int* code = nullptr) {
    ShownBox seen;
    whenShown<QMessageBox>([&](QMessageBox& box) {
        QList<QAbstractButton*> shown = box.buttons();
        // Each button's origin is mapped into the box's coordinates, so buttons nested in
        // different layouts compare on one axis.
        std::sort(shown.begin(), shown.end(), [&](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(&box, QPoint()).x() < b->mapTo(&box, QPoint()).x();
        });
        for (auto* b : shown) seen.buttons << b->text();
        if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
            seen.labelFormat = label->textFormat();
            seen.labelText = label->text();
        }
        seen.width = box.width();
        // sendEvent delivers the key at once, so clickedButton can be read on the next line,
        // before control returns to the loop.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &esc);
        // clickedButton stays null when Esc pressed no button, leaving escapes empty and failing
        // the comparison.
        if (box.clickedButton()) seen.escapes = box.clickedButton()->text();
        if (box.isVisible()) box.reject();
    });
    platform::QtMessageBox box;
    const int answer = box.show(text, caption, buttons, platform::Icon::None);
    if (code) *code = answer;
    return seen;
}

TEST(QtMessageBox, ButtonsInTheClassicOrderAndEscGivesTheSafeAnswer) {
    using platform::Buttons;
    // order is the expected left-to-right label sequence, escapes the label Esc must click, and
    // onEsc the code show must then return.
    const struct {
        Buttons buttons;
        QStringList order;
        const char* escapes;
        int onEsc;
    } cases[] = {
        {Buttons::AbortRetryIgnore, {"Прервать", "Повтор", "Пропустить"}, "Прервать", platform::IDABORT},
        {Buttons::OkCancel, {"ОК", "Отмена"}, "Отмена", platform::IDCANCEL},
        {Buttons::YesNo, {"Да", "Нет"}, "Нет", platform::IDNO},
        {Buttons::Ok, {"ОК"}, "ОК", platform::IDOK},
    };
    platform::testing::testApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order.join(' ').toStdString());
        int code = 0;
        const ShownBox seen = showAndLook("/rec/сова.wav", "Не Wav-файл", c.buttons, &code);
        EXPECT_EQ(seen.buttons, c.order);
        EXPECT_EQ(seen.escapes, QString::fromUtf8(c.escapes));
        EXPECT_EQ(code, c.onEsc);
    }
}

// A file named like markup is shown by its name.
TEST(QtMessageBox, ShowsTextAsPlainText) {
    platform::testing::testApplication();
    // With AutoText, Qt would take a name containing a tag for rich text, render it and drop the
    // tag; PlainText keeps the characters as they are.
    const ShownBox seen = showAndLook("/rec/<b>owl.wav", "Не Wav-файл", platform::Buttons::Ok);
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    EXPECT_EQ(seen.labelText, QString::fromUtf8("/rec/<b>owl.wav"));
}

// The converter's prompts carry their message in the title bar only: the
// box leaves room for the whole caption and the window manager's icon and
// buttons beside it (a window manager's title font is often larger too).
TEST(QtMessageBox, AtLeastAsWideAsItsCaption) {
    platform::testing::testApplication();
    const std::string caption =
        "Неверный блок данных файла: запись прервана на середине, остаток файла пропущен";
    const ShownBox seen = showAndLook("a.wav", caption, platform::Buttons::AbortRetryIgnore);
    // The title font is looked up under the QMdiSubWindowTitleBar class as an estimate of the
    // title bar font. The 100 extra pixels are the room for the window manager's icon and buttons.
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GE(seen.width, title.horizontalAdvance(QString::fromStdString(caption)) + 100);
}

TEST(QtFileDialogs, OpenReturnsTheChosenFilesAndMovesToTheirFolder) {
    platform::testing::testApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.wav", "b.wav"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    // The filter is given as description|pattern; the test expects the dialog to show it in Qt's
    // own form, description (pattern).
    platform::FileDialogOptions options{"Задайте файлы для преобразования", "wav|*.wav", "wav",
                                  dir.path().toStdString(), true, false};
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        filters = d.nameFilters();
        mode = d.fileMode();
        // Several files go into the name field as quoted names separated by a space.
        d.selectFile("\"a.wav\" \"b.wav\"");
        static_cast<QDialog&>(d).accept();
    });
    platform::QtFileDialogs dialogs;
    const auto files = dialogs.openFiles(options);
    // The current directory is read before it is restored: openFiles must have moved it to the
    // chosen files' folder, and later tests need the old one back.
    const QString after = QDir::currentPath();
    QDir::setCurrent(before);

    ASSERT_TRUE(files);
    const std::vector<std::string> expected = {dir.filePath("a.wav").toStdString(),
                                               dir.filePath("b.wav").toStdString()};
    EXPECT_EQ(*files, expected);
    EXPECT_EQ(filters, QStringList{"wav (*.wav)"});
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    // Both sides are compared as canonical paths, so symbolic links in the temporary path do not
    // matter.
    EXPECT_EQ(QDir(after).canonicalPath(), QDir(dir.path()).canonicalPath());
}

TEST(QtFileDialogs, CancelledOpenKeepsTheCurrentFolder) {
    platform::testing::testApplication();
    const QString before = QDir::currentPath();
    QString folder;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        folder = d.directory().path();
        d.reject();
    });
    platform::QtFileDialogs dialogs;
    EXPECT_FALSE(dialogs.openFiles({"t", "wav|*.wav", "wav", "C:\\", false, false}));
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir::home().canonicalPath());
}

// Qt's own dialogs are Russian like the programs, and the columns of the
// file list read whole.
TEST(QtFileDialogs, RussianDialogWithWholeColumns) {
    platform::testing::testApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("сова.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A non-empty file, so the size column has a number to fit.
    f.write(QByteArray(123456, 'x'));
    f.close();
    QString lookIn, fileName;
    std::vector<std::pair<int, int>> columns;  // width shown, width wanted
    // Start values that fail the checks if the tree view is never found: a scroll maximum of -1
    // and a name column of 0.
    int scrollsSideways = -1, nameColumn = 0;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        if (auto* label = d.findChild<QLabel*>("lookInLabel")) lookIn = label->text();
        if (auto* label = d.findChild<QLabel*>("fileNameLabel")) fileName = label->text();
        if (auto* tree = d.findChild<QTreeView*>("treeView")) {
            // The list shows in detail, as a user switches it to.
            if (auto* detail = d.findChild<QAbstractButton*>("detailModeButton")) detail->click();
            // The folder is read in the background: wait for its row.
            for (int i = 0; i < 100 && tree->model()->rowCount(tree->rootIndex()) == 0; ++i)
                QTest::qWait(20);
            // Lets pending layout work run after the rows arrive, so the column widths are the
            // ones the user would see.
            QCoreApplication::processEvents();
            const QFontMetrics fm(tree->font());
            const QAbstractItemModel* model = tree->model();
            // Column 0, the name, is skipped here and only held to a minimum width further down.
            for (int c = 1; c < tree->header()->count(); ++c) {
                if (tree->isColumnHidden(c)) continue;
                int wanted = tree->header()->sectionSizeHint(c);
                for (int r = 0; r < model->rowCount(tree->rootIndex()); ++r) {
                    const QString text = model->index(r, c, tree->rootIndex()).data().toString();
                    // wanted is the widest of the header's own hint and every cell's text, so a
                    // column wide enough for its header but not for a value still fails.
                    wanted = std::max(wanted, fm.horizontalAdvance(text));
                }
                columns.push_back({tree->columnWidth(c), wanted});
            }
            // A maximum of 0 means the horizontal scroll bar has nothing to scroll, so every
            // column fits in view.
            scrollsSideways = tree->horizontalScrollBar()->maximum();
            nameColumn = tree->columnWidth(0);
        }
        // `make screenshots` keeps a picture of the dialog as the user sees it.
        if (const QByteArray shots = qgetenv("DIALOG_SCREENSHOT_DIR"); !shots.isEmpty())
            d.grab().save(QString::fromLocal8Bit(shots) + "/file-dialog.png");
        d.reject();
    });
    platform::QtFileDialogs dialogs;
    dialogs.openFiles({"Задайте файлы", "wav|*.wav", "wav", dir.path().toStdString(), true, false});
    // These are Qt's untranslated labels; the dialog must show something else, with at least one
    // Cyrillic letter.
    EXPECT_NE(lookIn, "Look in:");
    EXPECT_NE(fileName, "File &name:");
    EXPECT_TRUE(lookIn.contains(QRegularExpression("[А-Яа-я]"))) << lookIn.toStdString();
    EXPECT_TRUE(fileName.contains(QRegularExpression("[А-Яа-я]"))) << fileName.toStdString();
    ASSERT_FALSE(columns.empty());
    for (const auto& [shown, wanted] : columns) EXPECT_GE(shown, wanted);
    // ... and all of them in view, none pushed out to the right.
    EXPECT_EQ(scrollsSideways, 0);
    EXPECT_GE(nameColumn, 150);
}

// Every text of the file list is Russian whatever the locale the tests run
// in (LANG=C under ctest): Qt's headers and labels from its translation, the
// folders' type and the size units, which that translation lacks, from the
// programs' own, the dates and numbers in the Russian way.
TEST(QtFileDialogs, FileListSpeaksRussianWhateverTheLocale) {
    platform::testing::testApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8("голоса")));
    const struct {
        const char* name;
        int bytes;
        const char* size;
    } files[] = {{"a.trv", 100, "100 байт"}, {"b.trv", 5000, "4,88 КиБ"}, {"c.bix", 3000000, "2,86 МиБ"}};
    for (const auto& file : files) {
        QFile f(dir.filePath(QString::fromUtf8(file.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(file.bytes, '\0'));
    }
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // Day, month and year separated by dots, then hours and minutes.
    const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    QStringList headers, labels, rows;
    bool widgets = false;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        // Qt's own dialog, not one of the desktop.
        auto* tree = d.findChild<QTreeView*>("treeView");
        widgets = tree != nullptr;
        // If Qt's widget dialog is not in use there is nothing to read. widgets stays false, and
        // the check after the call stops the test.
        if (!tree) return d.reject();
        // Waits up to 100 × 20 ms for four rows: the folder and the three files.
        for (int i = 0; i < 100 && tree->model()->rowCount(tree->rootIndex()) < 4; ++i) QTest::qWait(20);
        QCoreApplication::processEvents();
        const QAbstractItemModel* model = tree->model();
        for (int c = 0; c < model->columnCount(tree->rootIndex()); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < model->rowCount(tree->rootIndex()); ++r) {
            QStringList row;
            // Only the first four columns are kept: name, size, type and date, joined with '|' and
            // split again for the checks.
            for (int c = 0; c < 4; ++c) row << model->index(r, c, tree->rootIndex()).data().toString();
            rows << row.join(QLatin1Char('|'));
        }
        for (const auto* label : d.findChildren<QLabel*>())
            if (!label->text().isEmpty()) labels << label->text();
        // Button texts and tooltips count as labels too, and none of them may contain a Latin
        // letter.
        for (const auto* button : d.findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty()) labels << button->text();
            if (!button->toolTip().isEmpty()) labels << button->toolTip();
        }
        d.reject();
    });
    platform::QtFileDialogs dialogs;
    // The catch-all filter lets all three files and the folder show.
    dialogs.openFiles({"Задайте файлы", "Все файлы|*.*", "", dir.path().toStdString(), true, false});
    ASSERT_TRUE(widgets);
    EXPECT_EQ(headers, (QStringList{"Имя", "Размер", "Тип", "Дата изменения"}));
    for (const QString& label : labels) EXPECT_FALSE(label.contains(latin)) << label.toStdString();
    ASSERT_EQ(rows.size(), 4) << rows.join(QLatin1Char('\n')).toStdString();
    // A dialog the program gives no title: Qt's own, in Russian, never the
    // program's file name.
    for (const bool save : {false, true}) {
        QString title;
        whenShown<QFileDialog>([&](QFileDialog& d) {
            title = d.windowTitle();
            d.reject();
        });
        // Both calls pass an empty title, so the window title the dialog shows is whatever it
        // chooses itself.
        if (save) dialogs.saveFile({"", "*.bix|*.bix", "bix", dir.path().toStdString(), false, true});
        else dialogs.openFiles({"", "*.bix|*.bix", "", dir.path().toStdString(), false, false});
        EXPECT_FALSE(title.isEmpty());
        EXPECT_FALSE(title.contains(latin)) << title.toStdString();
    }
    for (const QString& line : rows) {
        const QStringList row = line.split(QLatin1Char('|'));
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(date.match(row[3]).hasMatch());
        EXPECT_FALSE(row[2].contains(latin));
        // A folder has no size to check, only its type name.
        if (row[0] == QString::fromUtf8("голоса")) {
            EXPECT_EQ(row[2], QString::fromUtf8("Папка"));
            continue;
        }
        for (const auto& file : files)
            if (row[0] == QString::fromUtf8(file.name)) EXPECT_EQ(row[1], QString::fromUtf8(file.size));
    }
}

// A dialog without a folder of its own opens where the user last chose a
// file, in either kind of dialog; the first one opens at home.
TEST(QtFileDialogs, StartWhereTheUserLastChoseAFile) {
    platform::testing::testApplication();
    // Clears the remembered folder, so the first dialog has nothing to start from but home.
    QSettings().remove("dialogs/folder");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.filePath("a.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    platform::QtFileDialogs dialogs;
    QStringList startedIn;
    auto note = [&](QFileDialog& d) { startedIn << QDir(d.directory().path()).canonicalPath(); };

    whenShown<QFileDialog>([&](QFileDialog& d) {
        note(d);
        d.reject();
    });
    // Only this first dialog and the last two are noted; the second is the one where a file is
    // chosen.
    dialogs.openFiles({"t", "wav|*.wav", "wav", "", false, false});
    whenShown<QFileDialog>([&](QFileDialog& d) {
        d.setDirectory(dir.path());
        d.selectFile("a.wav");
        static_cast<QDialog&>(d).accept();
    });
    ASSERT_TRUE(dialogs.openFiles({"t", "wav|*.wav", "wav", "", false, false}));
    // The accepted open moved the current directory; restoring it shows the later dialogs start
    // from the remembered folder, not from the current one.
    QDir::setCurrent(before);
    whenShown<QFileDialog>([&](QFileDialog& d) {
        note(d);
        d.reject();
    });
    // A different filter and, further down, a save dialog still start in the chosen folder.
    dialogs.openFiles({"t", "txt|*.txt", "txt", "", false, false});
    whenShown<QFileDialog>([&](QFileDialog& d) {
        note(d);
        d.reject();
    });
    dialogs.saveFile({"t", "bix|*.bix", "bix", "", false, false});

    const QString home = QDir::home().canonicalPath(), chosen = QDir(dir.path()).canonicalPath();
    EXPECT_EQ(startedIn, (QStringList{home, chosen, chosen}));
}

// The folder is kept between runs; a file opened another way (the command
// line, a drop) sets it as if it had been chosen in a dialog.
TEST(QtFileDialogs, StartFolderOutlivesTheRunAndFollowsOpenedFiles) {
    platform::testing::testApplication();
    QTemporaryDir chosen, opened;
    ASSERT_TRUE(chosen.isValid() && opened.isValid());
    {
        QFile f(chosen.filePath("a.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    QStringList startedIn;
    // Queues an answer that notes where the next dialog starts and rejects it.
    const auto note = [&] {
        whenShown<QFileDialog>([&](QFileDialog& d) {
            startedIn << QDir(d.directory().path()).canonicalPath();
            d.reject();
        });
    };
    {
        // The first run's object goes out of scope before the next is made, so the second can only
        // know the folder from the stored settings.
        platform::QtFileDialogs firstRun;
        whenShown<QFileDialog>([&](QFileDialog& d) {
            d.setDirectory(chosen.path());
            d.selectFile("a.wav");
            static_cast<QDialog&>(d).accept();
        });
        ASSERT_TRUE(firstRun.openFiles({"t", "wav|*.wav", "wav", "", false, false}));
        QDir::setCurrent(before);
    }
    platform::QtFileDialogs secondRun;
    note();
    secondRun.openFiles({"t", "wav|*.wav", "wav", "C:\\", false, false});
    // The file need not exist: only its folder is taken, and it replaces the one chosen in the
    // first run.
    secondRun.rememberFolderOf(opened.filePath("dropped.trv").toStdString());
    note();
    secondRun.saveFile({"t", "bix|*.bix", "bix", "", false, false});
    platform::QtFileDialogs thirdRun;
    note();
    thirdRun.openFiles({"t", "txt|*.txt", "txt", "", false, false});

    const QString first = QDir(chosen.path()).canonicalPath(), second = QDir(opened.path()).canonicalPath();
    EXPECT_EQ(startedIn, (QStringList{first, second, second}));
    EXPECT_EQ(QDir(QSettings().value("dialogs/folder").toString()).canonicalPath(), second);
    // testApplication points XDG_CONFIG_HOME at a temporary folder, so the settings checked here
    // are the tests' own.
    EXPECT_TRUE(QSettings().fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

// The folder dialog offers the name of a new folder beside the last one
// used; Enter takes that folder, still to be made, or an existing one.
TEST(QtFileDialogs, FolderDialogTakesANewFolderOrAnExistingOne) {
    platform::testing::testApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An existing folder, for the second half of the test.
    ASSERT_TRUE(QDir(dir.path()).mkdir("old"));
    platform::QtFileDialogs dialogs;
    platform::FileDialogOptions options;
    options.title = "Папка для голосов";
    options.initialDir = dir.path().toStdString();
    // The name offered in the dialog's name field, for a folder that does not exist yet.
    options.fileName = "birds 2024-05-17";
    QString offered;
    bool chooseOffered = false;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        offered = name->text();
        // Lets the dialog update its buttons for the offered name before the button's state is
        // read.
        QCoreApplication::processEvents();
        // The accept button has the Open role in the dialog's button box.
        auto* choose = d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
        chooseOffered = choose->isEnabled();
        if (const QByteArray shots = qgetenv("DIALOG_SCREENSHOT_DIR"); !shots.isEmpty())
            d.grab().save(QString::fromLocal8Bit(shots) + "/folder-dialog.png");
        QTest::mouseClick(choose, Qt::LeftButton);
    });
    const auto created = dialogs.chooseFolder(options);
    EXPECT_EQ(offered, "birds 2024-05-17");
    EXPECT_TRUE(chooseOffered) << "\"Выбрать\" takes a new folder";
    ASSERT_TRUE(created);
    EXPECT_EQ(*created, dir.filePath("birds 2024-05-17").toStdString());
    // chooseFolder only returns the path; making the folder is left to the caller.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("birds 2024-05-17"))) << "the dialog makes no folder";
    // The folder remembered is the one the new folder would sit in, not the new folder itself.
    EXPECT_EQ(dialogs.lastFolder(), dir.path().toStdString());

    whenShown<QFileDialog>([&](QFileDialog& d) {
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        name->setText("old");
        // Return in the name field takes the existing folder typed there.
        QTest::keyClick(name, Qt::Key_Return);
    });
    // With no name offered, the field holds only what the answer types into it.
    options.fileName.clear();
    EXPECT_EQ(dialogs.chooseFolder(options), dir.filePath("old").toStdString());
    // A rejected dialog gives an empty result.
    whenShown<QFileDialog>([&](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(dialogs.chooseFolder(options));
}

}  // namespace
