#pragma once
// The main window as the window tests start it: test doubles for everything
// the platform does (message boxes and file dialogs answered by script, a
// scratch temporary folder, cards, sound, the clock), with its settings in
// scratch folders of its own.
#include <QTemporaryDir>
#include <string>

#include "loader/window/loader_window.h"
#include "platform/testing/fake_block_devices.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/recording_sound_output.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"

namespace loader::testing {

// What the window works through: made before the window, gone after it.
struct WindowServices {
    platform::testing::ScriptedMessageBox messages;
    platform::testing::ScriptedFileDialogs dialogs;
    platform::testing::FixedTempFolder temp;
    platform::testing::FakeBlockDevices devices;
    platform::testing::RecordingSoundOutput sound;
    platform::testing::FixedClock clock;
    QTemporaryDir dir;
    QTemporaryDir config;  // the models remembered for lists
};

struct WindowFixture : WindowServices {
    TFmain window{messages, dialogs, temp};

    WindowFixture() {
        window.core().settingsPath = (dir.path() + "/sndload.inf").toStdString();
        window.core().listModelsFile = (config.path() + "/models.ini").toStdString();
    }
    // Start-up, once the test has set up what differs: as the program does it.
    void start() {
        window.FormCreate();
        window.show();
    }
};

}  // namespace loader::testing
