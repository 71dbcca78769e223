#include "converter/window/run_window.h"

#include <memory>

#include "converter/window/converter_form.h"
#include "converter/window/wav_drop.h"
#include "platform/application.h"
#include "platform/qt_file_dialogs.h"
#include "platform/qt_message_box.h"

namespace converter {

int RunConverterWindow(int argc, char** argv) {
    platform::QtMessageBox box;
    platform::QtFileDialogs qtDialogs;
    DropAwareFileDialogs dialogs(qtDialogs);
    platform::Application app(argc, argv, box);
    std::unique_ptr<TForm1> Form1;
    // A failure while the window is made is shown like any other.
    if (!app.errors().run([&] {
            Form1 = std::make_unique<TForm1>(box, dialogs);
            new WavDrop(*Form1, dialogs);  // owned by the window
            Form1->show();
        }))
        return 0;
    app.exec();
    return 0;
}

}  // namespace converter
