#include "platform/application.h"

namespace platform {

Application::Application(int& argc, char** argv, MessageBox& box)
    : QApplication(argc, argv), errors_(box, applicationName().toStdString()) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    errors_.run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace platform
