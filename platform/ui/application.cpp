#include "platform/ui/application.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <vector>

namespace platform {

Application::Application(int& argc, char** argv, MessageBox& box)
    : QApplication(argc, argv), errors_(box, applicationName().toStdString()) {
    // Every text of the programs is Russian, so Qt's own dialogs speak
    // Russian too, whatever the system locale.
    auto* translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    // The program sets its title after the application object exists; the
    // error box follows it.
    connect(this, &QCoreApplication::applicationNameChanged, this,
            [this] { errors_.setCaption(applicationName().toStdString()); });
}

bool Application::notify(QObject* receiver, QEvent* event) {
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
