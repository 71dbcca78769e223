#include "loader/window/file_drop.h"

#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include "loader/open_files.h"
#include "loader/window/card_window.h"
#include "loader/window/tfmain.h"
#include "loader/window/voice_table_model.h"

namespace loader {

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

FileDrop::FileDrop(TFmain& window) : QObject(&window), window_(window) {
    // Drops land on the grid's viewport; rows dragged within the grid pass on
    // to the grid.
    window_.sgrid->viewport()->setAcceptDrops(true);
    window_.sgrid->viewport()->installEventFilter(this);
}

void FileDrop::open(const std::vector<std::string>& paths) {
    const std::string image = OpenFiles(window_.core(), paths);
    window_.syncControls();
    if (image.empty()) return;
    offeredImage_ = image;
    // "Залить образ" writes it next, without asking for a file.
    window_.cards().OfferReadyImage(image);
    if (OfferImage) OfferImage(image);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    // Rows dragged within the table are the table's own business.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
        const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
        if (data && data->hasFormat(QString::fromLatin1(kVoiceRowsMimeType))) return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!window_.core().BuildRunning() && !localFiles(drag->mimeData()).empty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto files = localFiles(drop->mimeData());
        if (files.empty() || window_.core().BuildRunning()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Adding may ask questions in message boxes; the file manager the
        // files came from is let go first.
        QMetaObject::invokeMethod(this, [this, files] { open(files); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace loader
