#include "platform/application.h"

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

}  // namespace platform
