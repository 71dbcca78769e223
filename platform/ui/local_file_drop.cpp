/*
 * Turns file drags onto a widget into lists of local paths. LocalFileDrop filters the target's
 * drag and drop events and accepts them while the callback agrees, and LocalFiles takes the paths
 * from the drag's URLs. The drop callback runs later from the event loop, not inside the drop.
 */
#include "platform/ui/local_file_drop.h"

#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace platform {

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

LocalFileDrop::LocalFileDrop(QWidget& target, std::function<bool()> accepting,
                             std::function<void(const std::vector<std::string>&)> dropped)
    : QObject(&target), accepting_(std::move(accepting)), dropped_(std::move(dropped)) {
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool LocalFileDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    // Drags of the registered own type return false, so the target handles them itself.
    if (!ownType_.isEmpty() && data && data->hasFormat(ownType_)) return false;
    const auto files = LocalFiles(data);
    // Ignored and consumed: the target never sees a drag without local files, nor one that arrives
    // while the window refuses files.
    if (files.empty() || !accepting_()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // The file manager the files came from is let go before anything
        // asks the user a question.
        QMetaObject::invokeMethod(this, [this, files] { dropped_(files); }, Qt::QueuedConnection);
    }
    return true;
}

}  // namespace platform
