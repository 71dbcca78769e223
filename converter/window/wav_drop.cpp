#include "converter/window/wav_drop.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <utility>

#include "converter/wav_converter.h"
#include "converter/window/converter_form.h"
#include "platform/text.h"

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
    if (dropped_) {
        // The next dialog starts where the files came from.
        if (!dropped_->empty()) dialogs_.rememberFolderOf(dropped_->back());
        return std::exchange(dropped_, std::nullopt);
    }
    return dialogs_.openFiles(options);
}

int AnyFormatHintBox::show(const std::string& text, const std::string& caption, platform::Buttons buttons,
                           platform::Icon icon) {
    if (active_ && buttons == platform::Buttons::AbortRetryIgnore && RefusedAsNoPlainWav(caption))
        return box_.show(text + '\n' + kAnyFormatHint, caption, buttons, icon);
    return box_.show(text, caption, buttons, icon);
}

WavDrop::WavDrop(TForm1& form, DropAwareFileDialogs& dialogs, AnyFormatHintBox& hints)
    : QObject(&form), form_(form), dialogs_(dialogs), hints_(hints) {
    form_.setAcceptDrops(true);
    form_.installEventFilter(this);
}

void WavDrop::convert(const std::vector<std::string>& files) { run(files, !form_.CheckBox2->isChecked()); }

void WavDrop::open(const std::vector<std::string>& files) {
    if (files.empty() || !form_.Button1->isEnabled()) return;
    QString why;
    if (!form_.CheckBox2->isChecked()) {
        for (const auto& file : files) {
            if (!NeedsAnyInput(file)) continue;
            form_.CheckBox2->setChecked(true);
            const QString name = QString::fromStdString(platform::ExtractFileName(file));
            const QString text = QString::fromUtf8("«Любой формат» включён для ");
            const QFontMetrics metrics(form_.Label1->font());
            why = text + metrics.elidedText(name, Qt::ElideMiddle,
                                            form_.Label1->width() - metrics.horizontalAdvance(text));
            break;
        }
    }
    const QString before = form_.Label1->text();
    run(files, false);
    // After the summary, once a batch ran.
    if (!why.isEmpty() && form_.Label1->text() != before) form_.Label1->setText(form_.Label1->text() + '\n' + why);
}

void WavDrop::run(const std::vector<std::string>& files, bool hint) {
    if (files.empty() || !form_.Button1->isEnabled()) return;
    dialogs_.dropped_ = files;
    hints_.active_ = hint;
    // The button's own path: the gate settings are read, a failure is shown
    // by the window's error display, the controls wait for the batch.
    form_.Button1->click();
    hints_.active_ = false;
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
