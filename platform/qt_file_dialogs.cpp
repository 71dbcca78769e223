#include "platform/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/file_filter.h"

namespace platform {
namespace {

void configure(QFileDialog& dialog, const FileDialogOptions& options) {
    dialog.setWindowTitle(QString::fromStdString(options.title));
    QStringList filters;
    for (const auto& f : QtNameFilters(options.filter)) filters << QString::fromStdString(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // The filter list shows the descriptions alone, as the users know them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDefaultSuffix(QString::fromStdString(options.defaultExt));
    QString folder = QString::fromStdString(
        DialogStartFolder(options.initialDir, QDir::homePath().toStdString()));
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    dialog.setDirectory(folder);
    dialog.setSizeGripEnabled(true);
}

QWidget* ownerOr(QWidget* owner) { return owner ? owner : QApplication::activeWindow(); }

}  // namespace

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
    return WithDefaultExtension(chosen.front().toStdString(), options.defaultExt);
}

}  // namespace platform
