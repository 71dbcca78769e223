#include "converter/window/wav_drop.h"

#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <utility>

#include "converter/window/converter_form.h"

namespace converter {

namespace {

std::vector<std::string> localFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

}  // namespace

std::optional<std::vector<std::string>> DropAwareFileDialogs::openFiles(
    const platform::FileDialogOptions& options) {
    if (dropped_) return std::exchange(dropped_, std::nullopt);
    return dialogs_.openFiles(options);
}

WavDrop::WavDrop(TForm1& form, DropAwareFileDialogs& dialogs)
    : QObject(&form), form_(form), dialogs_(dialogs) {
    form_.setAcceptDrops(true);
    form_.installEventFilter(this);
}

void WavDrop::convert(const std::vector<std::string>& files) {
    if (files.empty() || !form_.Button1->isEnabled()) return;
    dialogs_.dropped_ = files;
    // The button's own path: the gate settings are read, a failure is shown
    // by the window's error display, the controls wait for the batch.
    form_.Button1->click();
    dialogs_.dropped_.reset();
}

bool WavDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (form_.Button1->isEnabled() && !localFiles(drag->mimeData()).empty()) drag->acceptProposedAction();
        else drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto files = localFiles(drop->mimeData());
        if (files.empty() || !form_.Button1->isEnabled()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The batch asks questions in message boxes; the file manager the
        // files came from is let go first.
        QMetaObject::invokeMethod(this, [this, files] { convert(files); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace converter
