// sndload: with no arguments the loader window; with arguments the card
// image commands, which run without a display.
#include <QLocale>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loader/file_version.h"
#include "loader/image/image_cli.h"
#include "loader/window/file_drop.h"
#include "loader/window/tfmain.h"
#include "platform/application.h"
#include "platform/qt_file_dialogs.h"
#include "platform/qt_message_box.h"
#include "platform/temp_folder.h"

namespace {

int usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: sndload [FILE]...       open the loader window with voice files,\n"
                 "                               lists or a card image\n"
                 "       sndload build ...       build a card image file\n"
                 "       sndload inspect ...     show what a card image holds\n"
                 "       sndload --version       print the version\n");
    return 2;
}

int runWindow(int argc, char** argv) {
    platform::QtMessageBox messages;
    platform::Application app(argc, argv, messages);
    // The program's title. Not the display name: under X11 Qt appends that to
    // every window caption, and the caption has to read exactly as it does.
    QApplication::setApplicationName(QString::fromUtf8(loader::kApplicationTitle));
    platform::QtFileDialogs dialogs;
    platform::SystemTempFolder tempFolder;
    loader::TFmain window(messages, dialogs, tempFolder);
    window.FormCreate();
    // Pictures of the window with voices in it are taken from a prepared list.
    if (const char* list = std::getenv("SNDLOAD_PRELOAD_LIST")) {
        window.core().LoadListFile(list);
        window.syncControls();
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
    if (argc < 2) return runWindow(argc, argv);
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("sndload %s\n", loader::FileVersionText().c_str());
        return 0;
    }
    const int status = loader::image::RunCardImageCli(argc, argv);
    if (status != -1) return status;
    if (argv[1][0] != '-') return runWindow(argc, argv);
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    if (!help) std::fprintf(stderr, "sndload: unknown command '%s'\n", argv[1]);
    return usage(help ? stdout : stderr);
}
