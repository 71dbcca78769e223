#pragma once
// The application object of both programs. An exception that escapes an
// event handler is shown by the standard error display and the message loop
// goes on.
#include <QApplication>

#include "platform/error_display.h"

namespace platform {

class Application : public QApplication {
public:
    // `box` shows the errors; it must outlive the application.
    Application(int& argc, char** argv, MessageBox& box);

    bool notify(QObject* receiver, QEvent* event) override;

    ErrorDisplay& errors() { return errors_; }

private:
    ErrorDisplay errors_;
};

}  // namespace platform
