#include "platform/ui/qt_file_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QStringList>

#include <algorithm>

#include "platform/files/file_filter.h"
#include "platform/ui/window_screen.h"

namespace platform {
namespace {

QWidget* ownerOr(QWidget* owner) { return OwnerWindow(owner); }

// Sizes, types and dates read whole, not cut to "..." nor pushed out of view:
// they take what they need, the names the rest, and the dialog is wide enough
// for both where the screen allows.
void widenColumns(QFileDialog& dialog) {
    int width = 860;
    if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
    dialog.resize(std::max(dialog.width(), width), std::max(dialog.height(), 440));
    if (auto* tree = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(90);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

// Sizes and dates in Russian whatever the locale, like every other text of
// the dialog: Qt writes them in the system locale's way ("4.88 KiB",
// "17 Dec 2026"), and its Russian translation has no units.
class RussianFileDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    static QString sizeText(qint64 bytes) {
        static const char* const kUnits[] = {
            QT_TRANSLATE_NOOP("platform::QtFileDialogs", "%1 bytes"), QT_TRANSLATE_NOOP("platform::QtFileDialogs", "%1 KiB"),
            QT_TRANSLATE_NOOP("platform::QtFileDialogs", "%1 MiB"), QT_TRANSLATE_NOOP("platform::QtFileDialogs", "%1 GiB"),
            QT_TRANSLATE_NOOP("platform::QtFileDialogs", "%1 TiB")};
        int power = 0;
        double amount = double(bytes);
        while (amount >= 1024 && power < 4) {
            amount /= 1024;
            ++power;
        }
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        const QString number = power ? russian.toString(amount, 'f', 2) : russian.toString(bytes);
        return QCoreApplication::translate("platform::QtFileDialogs", kUnits[power]).arg(number);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 1 && !files->isDir(source)) return sizeText(files->size(source));
        if (index.column() == 3)
            return QLocale(QLocale::Russian, QLocale::Russia).toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

std::string folderOf(const QString& file) { return QFileInfo(file).absolutePath().toStdString(); }

// The key of the start folder in the program's settings.
const QString kFolderKey = QStringLiteral("dialogs/folder");
// A folder dialog that also takes the name of a folder still to be made
// (typed, or the one offered) inside an existing one.
class NewFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Qt's own dialog offers "Выбрать" only for folders that exist; here a
    // new one counts as well, whenever Qt takes the offer back.
    void offerNewFolders() {
        auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
        choose_ = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!choose_) return;
        choose_->installEventFilter(this);
        offer();
    }
    void accept() override {
        if (isNewFolder()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == choose_ && event->type() == QEvent::EnabledChange) offer();
        return QFileDialog::eventFilter(watched, event);
    }

private:
    void offer() {
        if (!choose_->isEnabled() && isNewFolder()) choose_->setEnabled(true);
    }
    bool isNewFolder() const {
        const QStringList chosen = selectedFiles();
        if (chosen.size() != 1) return false;
        const QFileInfo info(chosen.front());
        return !info.exists() && QFileInfo(info.absolutePath()).isDir();
    }

    QPushButton* choose_ = nullptr;
};

}  // namespace

void QtFileDialogs::remember(const std::string& folder) {
    lastFolder_ = folder;
    settingsRead_ = true;
    QSettings().setValue(kFolderKey, QString::fromStdString(folder));
}

void QtFileDialogs::rememberFolderOf(const std::string& file) {
    remember(folderOf(QString::fromStdString(file)));
}

void QtFileDialogs::configure(QFileDialog& dialog, const FileDialogOptions& options) {
    if (!settingsRead_) {
        settingsRead_ = true;
        lastFolder_ = QSettings().value(kFolderKey).toString().toStdString();
    }
    // Without a title of its own the dialog keeps Qt's ("Открыть", "Сохранить
    // как"), never an empty one the window system would fill with the
    // program's file name.
    if (!options.title.empty()) dialog.setWindowTitle(QString::fromStdString(options.title));
    dialog.setProxyModel(new RussianFileDetails(&dialog));
    QStringList filters;
    for (const auto& f : QtNameFilters(options.filter)) filters << QString::fromStdString(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // The filter list shows the descriptions alone, as the users know them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDefaultSuffix(QString::fromStdString(options.defaultExt));
    const std::string fallback = lastFolder_.empty() ? QDir::homePath().toStdString() : lastFolder_;
    QString folder = QString::fromStdString(DialogStartFolder(options.initialDir, fallback));
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    dialog.setDirectory(folder);
    dialog.setSizeGripEnabled(true);
    widenColumns(dialog);
}

std::optional<std::vector<std::string>> QtFileDialogs::openFiles(const FileDialogOptions& options) {
    QFileDialog dialog(ownerOr(owner_));
    configure(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // Relative paths in list files are read against the folder just chosen.
    QDir::setCurrent(QFileInfo(chosen.front()).absolutePath());
    remember(folderOf(chosen.front()));
    std::vector<std::string> files;
    for (const auto& f : chosen) files.push_back(f.toStdString());
    return files;
}

std::optional<std::string> QtFileDialogs::saveFile(const FileDialogOptions& options) {
    QFileDialog dialog(ownerOr(owner_));
    configure(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    remember(folderOf(chosen.front()));
    return WithDefaultExtension(chosen.front().toStdString(), options.defaultExt);
}

std::string QtFileDialogs::lastFolder() const {
    // Before the first dialog of this run, the folder kept from the last run.
    const std::string last =
        settingsRead_ ? lastFolder_ : QSettings().value(kFolderKey).toString().toStdString();
    return last.empty() ? QDir::homePath().toStdString() : last;
}

std::optional<std::string> QtFileDialogs::chooseFolder(const FileDialogOptions& options) {
    NewFolderDialog dialog(ownerOr(owner_));
    // A desktop's own folder picker takes existing folders only.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    configure(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!options.fileName.empty()) dialog.selectFile(QString::fromStdString(options.fileName));
    dialog.offerNewFolders();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    remember(folderOf(chosen.front()));
    return QFileInfo(chosen.front()).absoluteFilePath().toStdString();
}

}  // namespace platform
