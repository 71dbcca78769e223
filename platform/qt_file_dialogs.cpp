/*
 * Runs Qt's open and save dialogs from FileDialogOptions, each prepared by configure(). The folder
 * of the last accepted choice is kept in memory and in QSettings under kFolderKey. It is read
 * lazily on the first configure() and written by remember() after each accepted dialog.
 */
#include "platform/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QTreeView>
#include <QStringList>

#include <algorithm>

#include "platform/file_filter.h"
#include "platform/window_screen.h"

namespace platform {
namespace {

QWidget* ownerOr(QWidget* owner) { return OwnerWindow(owner); }

// Sizes, types and dates read whole, not cut to "..." nor pushed out of view:
// they take what they need, the names the rest, and the dialog is wide enough
// for both where the screen allows.
void widenColumns(QFileDialog& dialog) {
    int width = 860;
    if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
    // The dialog only grows: the 860 target is cut to the screen's available width, and a size it
    // already exceeds is kept.
    dialog.resize(std::max(dialog.width(), width), std::max(dialog.height(), 440));
    // The tree view is looked up by name; when none is found, the columns are left as they are.
    if (auto* tree = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(90);
        // Column 0 takes the slack. Every other column fits its contents with at least 90 pixels,
        // and no last-section stretch competes with it.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

std::string folderOf(const QString& file) { return QFileInfo(file).absolutePath().toStdString(); }

// The key of the start folder in the program's settings.
const QString kFolderKey = QStringLiteral("dialogs/folder");

}  // namespace

void QtFileDialogs::remember(const std::string& folder) {
    lastFolder_ = folder;
    // Marked read so that a later first configure() does not overwrite this folder with the stored
    // one.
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
    dialog.setWindowTitle(QString::fromStdString(options.title));
    QStringList filters;
    for (const auto& f : QtNameFilters(options.filter)) filters << QString::fromStdString(f);
    // An empty filter list leaves the dialog's own filters in place.
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // The filter list shows the descriptions alone, as the users know them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDefaultSuffix(QString::fromStdString(options.defaultExt));
    const std::string fallback = lastFolder_.empty() ? QDir::homePath().toStdString() : lastFolder_;
    QString folder = QString::fromStdString(DialogStartFolder(options.initialDir, fallback));
    // A start folder that no longer exists falls back to the home folder.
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
    // An accepted dialog with nothing selected counts as a cancel.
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
    // The option is the inverse of the request: DontConfirmOverwrite is set when no prompt is
    // wanted.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    remember(folderOf(chosen.front()));
    return WithDefaultExtension(chosen.front().toStdString(), options.defaultExt);
}

}  // namespace platform
