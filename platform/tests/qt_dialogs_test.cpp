#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "platform/qt_file_dialogs.h"
#include "platform/qt_message_box.h"
#include "platform/tests/test_application.h"

namespace {

// Runs `answer` on the modal window as soon as the message loop shows it.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> answer) {
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

TEST(QtMessageBox, ReturnsTheCodeOfThePressedButton) {
    using platform::Buttons;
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
    platform::testing::testApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenShown<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            for (auto* b : box.buttons())
                if (b->text() == QString::fromUtf8(c.press)) b->click();
        });
        platform::QtMessageBox box;
        EXPECT_EQ(box.show("/rec/сова.wav", "Не Wav-файл", c.buttons, c.icon), c.code);
        EXPECT_EQ(title, QString::fromUtf8("Не Wav-файл"));
        EXPECT_EQ(text, QString::fromUtf8("/rec/сова.wav"));
        EXPECT_EQ(icon, c.qtIcon);
    }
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
    platform::FileDialogOptions options{"Задайте файлы для преобразования", "wav|*.wav", "wav",
                                  dir.path().toStdString(), true, false};
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        filters = d.nameFilters();
        mode = d.fileMode();
        d.selectFile("\"a.wav\" \"b.wav\"");
        static_cast<QDialog&>(d).accept();
    });
    platform::QtFileDialogs dialogs;
    const auto files = dialogs.openFiles(options);
    const QString after = QDir::currentPath();
    QDir::setCurrent(before);

    ASSERT_TRUE(files);
    const std::vector<std::string> expected = {dir.filePath("a.wav").toStdString(),
                                               dir.filePath("b.wav").toStdString()};
    EXPECT_EQ(*files, expected);
    EXPECT_EQ(filters, QStringList{"wav (*.wav)"});
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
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

}  // namespace
