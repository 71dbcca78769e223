#pragma once
// The application object of both programs. An exception that escapes an
// event handler is shown by the standard error display and the message loop
// goes on. Its windows speak Russian, Qt's own dialogs included, whatever
// the locale, and none is shown without a Russian title.
#include <QApplication>

#include "platform/ui/error_display.h"

namespace platform {

class Application : public QApplication {
public:
    // `box` shows the errors; it must outlive the application.
    Application(int& argc, char** argv, MessageBox& box);

    bool notify(QObject* receiver, QEvent* event) override;

    ErrorDisplay& errors() { return errors_; }

    // The program's title: the caption of the error boxes ("Ошибка" until
    // set), and the title of any window shown without one of its own (a
    // title bar would show the program's file name instead).
    void setTitle(const std::string& title);

private:
    ErrorDisplay errors_;
    QString title_;
};

// The program as the desktop knows it. `name` is its window class on X11
// (the StartupWMClass of its menu entry) and names its settings
// (~/.config/soundimitator/<name>.conf); `desktopId` is its menu entry, by
// which Wayland compositors and docks know its windows; its icon, compiled
// in as ":/icons/<size>x<size>/<name>.png", goes on every window and box.
void SetDesktopIdentity(const char* name, const char* desktopId);

}  // namespace platform
