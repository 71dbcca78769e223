#include "platform/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/file_filter.h"

namespace platform {
namespace {

void configure(QFileDialog& dialog, const FileDialogSpec& spec) {
    dialog.setWindowTitle(QString::fromStdString(spec.title));
    QStringList filters;
    for (const auto& f : QtNameFilters(spec.filter)) filters << QString::fromStdString(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // The filter list shows the descriptions alone, as the users know them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDefaultSuffix(QString::fromStdString(spec.defaultExt));
    QString folder = QString::fromStdString(
        DialogStartFolder(spec.initialDir, QDir::homePath().toStdString()));
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    dialog.setDirectory(folder);
    dialog.setSizeGripEnabled(true);
}

QWidget* ownerOr(QWidget* owner) { return owner ? owner : QApplication::activeWindow(); }

}  // namespace

std::optional<std::vector<std::string>> QtFileDialogs::openFiles(const FileDialogSpec& spec) {
    QFileDialog dialog(ownerOr(owner_));
    configure(dialog, spec);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // Relative paths in list files are read against the folder just chosen.
    QDir::setCurrent(QFileInfo(chosen.front()).absolutePath());
    std::vector<std::string> files;
    for (const auto& f : chosen) files.push_back(f.toStdString());
    return files;
}

std::optional<std::string> QtFileDialogs::saveFile(const FileDialogSpec& spec) {
    QFileDialog dialog(ownerOr(owner_));
    configure(dialog, spec);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.overwritePrompt);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return WithDefaultExtension(chosen.front().toStdString(), spec.defaultExt);
}

}  // namespace platform
