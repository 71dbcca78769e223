#include "platform/ui/application.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QWidget>

#include "platform/translations/translation.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {
const char* const kErrorCaption = "Ошибка";
}  // namespace

Application::Application(int& argc, char** argv, MessageBox& box)
    : QApplication(argc, argv), errors_(box, kErrorCaption) {
    // Every text of the programs is Russian, so Qt's own dialogs speak
    // Russian too, whatever the system locale.
    InstallWindowTranslations(*this);
}

void Application::setTitle(const std::string& title) {
    title_ = QString::fromStdString(title);
    errors_.setCaption(title);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // A dialog of Qt's own or a box without a caption: the window system
    // would title it with the program's file name.
    if (event->type() == QEvent::Show && receiver->isWidgetType() && !title_.isEmpty()) {
        auto* widget = static_cast<QWidget*>(receiver);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) &&
            widget->windowTitle().isEmpty())
            widget->setWindowTitle(title_);
    }
    bool handled = false;
    errors_.run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void SetDesktopIdentity(const char* name, const char* desktopId) {
    QCoreApplication::setOrganizationName(QStringLiteral("soundimitator"));
    QCoreApplication::setApplicationName(QString::fromUtf8(name));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopId));
    // Every size the program was built with (a folder "<size>x<size>"
    // each), the smallest first.
    const QDir icons(QStringLiteral(":/icons"));
    std::vector<int> sizes;
    for (const QString& folder : icons.entryList(QDir::Dirs)) sizes.push_back(folder.section('x', 0, 0).toInt());
    std::sort(sizes.begin(), sizes.end());
    QIcon icon;
    for (const int size : sizes) {
        const QString file = QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(QString::fromUtf8(name));
        if (QFile::exists(file)) icon.addFile(file);
    }
    QApplication::setWindowIcon(icon);
}

}  // namespace platform
