#include "platform/ui/application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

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
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(QString::fromUtf8(name)));
    QApplication::setWindowIcon(icon);
}

}  // namespace platform
