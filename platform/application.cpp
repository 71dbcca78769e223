#include "platform/application.h"

namespace platform {

Application::Application(int& argc, char** argv, MessageBox& box)
    : QApplication(argc, argv), errors_(box, applicationName().toStdString()) {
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
