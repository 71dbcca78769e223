#pragma once
// The one application object of the Qt platform tests, showing its errors in
// a scripted box.
#include <QTemporaryDir>

#include "platform/testing/scripted_message_box.h"
#include "platform/ui/application.h"

namespace platform::testing {

inline ScriptedMessageBox& applicationBox() {
    static ScriptedMessageBox box;
    return box;
}

inline Application& testApplication() {
    static int argc = 1;
    static char name[] = "sndconv";
    static char* argv[] = {name, nullptr};
    // What the dialogs remember goes to a folder of the tests' own, never
    // into the settings of the user running them.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Never destroyed: torn down among the exit handlers, after Qt's own
    // statics, the application would take the input devices with it twice.
    static Application* app = new Application(argc, argv, applicationBox());
    return *app;
}

}  // namespace platform::testing
