// sndload: with no arguments (or only Qt's own window options) the loader
// window; with a verb the command line, which runs without a display.
#include <unistd.h>

#include <QLocale>
#include <QRadioButton>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "loader/cli/command_line.h"
#include "loader/table/file_version.h"
#include "loader/window/file_drop.h"
#include "loader/window/loader_window.h"
#include "platform/files/interrupt_cleanup.h"
#include "platform/files/temp_folder.h"
#include "platform/sound/qt_sound_output.h"
#include "platform/ui/application.h"
#include "platform/ui/console_output.h"
#include "platform/ui/qt_file_dialogs.h"
#include "platform/ui/qt_message_box.h"

namespace {

// The sound output goes before the application object, and the program
// ends once both are gone (platform::EndProgram).
int runWindow(int argc, char** argv) {
    platform::QtMessageBox messages;
    platform::Application app(argc, argv, messages);
    // Known to the desktop by the name of its menu entry; the error boxes and
    // a box without a caption of its own carry the program's title (not
    // Qt's display name: under X11 Qt appends that to every window caption,
    // and the caption has to read exactly as it does).
    platform::SetDesktopIdentity(loader::kLoaderName, loader::kLoaderDesktopId);
    app.setTitle(loader::kApplicationTitle);
    messages.setEmptyCaptionTitle(loader::kApplicationTitle);
    platform::QtFileDialogs dialogs;
    platform::SystemTempFolder tempFolder;
    platform::QtSoundOutput sound;  // outlives the window, which listens through it
    loader::TFmain window(messages, dialogs, tempFolder);
    // Boxes and dialogs belong to the window, even before it is activated.
    messages.setOwner(&window);
    dialogs.setOwner(&window);
    window.setSoundOutput(sound);
    window.FormCreate();
    // Pictures of the window with voices in it are taken from a prepared list.
    if (const char* list = std::getenv("SNDLOAD_PRELOAD_LIST")) {
        window.lists().LoadListFile(list);
    }
    // ... and the screen model's preview with the model chosen at start.
    if (const char* model = std::getenv("SNDLOAD_PRELOAD_MODEL"); model && std::strcmp(model, "B") == 0) {
        window.RadioButtonTB->setChecked(true);
        window.RadioGroup1Click();
    }
    window.show();
    // Files named on the command line (Qt has taken its own options out of
    // argv by now) open once the window is up, behind any message they cause.
    auto* files = new loader::FileDrop(window);
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (!paths.empty()) {
        QMetaObject::invokeMethod(files, [files, paths] { files->open(paths); }, Qt::QueuedConnection);
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const loader::cli::Args args = loader::cli::Arguments(argc, argv);
    if (loader::cli::OpensWindow(args)) return platform::EndProgram(runWindow(argc, argv));
    // A build stopped with Ctrl+C or a kill leaves no half-written image.
    platform::InstallInterruptCleanup();
    // Questions are asked on the terminal; progress only where a person
    // watches stderr.
    loader::cli::Console console{std::cout, std::cerr, std::cin, ::isatty(STDERR_FILENO) == 1};
    // A report or image name lost on a full disk or a closed pipe is a failure.
    return platform::EndProgram(platform::FinishStdout(loader::cli::RunCommandLine(args, console), "sndload"));
}
