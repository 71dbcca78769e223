#include "converter/window/run_window.h"

#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "converter/window/converter_window.h"
#include "converter/window/wav_drop.h"
#include "platform/ui/application.h"
#include "platform/ui/qt_file_dialogs.h"
#include "platform/ui/qt_message_box.h"

namespace converter {

std::vector<std::string> WindowFilesToOpen(const QStringList& arguments) {
    std::vector<std::string> files;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (options && a == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && (a == QLatin1String("--window") || a == QLatin1String("-window"))) continue;
        files.push_back(a.toStdString());
    }
    return files;
}

int RunConverterWindow(int argc, char** argv) {
    platform::QtMessageBox box;
    platform::QtFileDialogs qtDialogs;
    DropAwareFileDialogs dialogs(qtDialogs);
    platform::Application app(argc, argv, box);
    platform::SetDesktopIdentity(kConverterName, kConverterDesktopId);
    // Error boxes and boxes without a caption carry the window's caption,
    // never the program's file name.
    app.setTitle(kConverterTitle);
    box.setEmptyCaptionTitle(kConverterTitle);
    std::unique_ptr<TForm1> Form1;
    // A failure while the window is made is shown like any other.
    if (!app.errors().run([&] {
            Form1 = std::make_unique<TForm1>(box, dialogs);
            new WavDrop(*Form1, dialogs);  // owned by the window
            box.setOwner(Form1.get());
            qtDialogs.setOwner(Form1.get());
            Form1->show();
        }))
        return 0;
    // They wait for "Конвертировать": opening a file never converts it.
    Form1->OpenFiles(WindowFilesToOpen(QCoreApplication::arguments()));
    app.exec();
    return 0;
}

}  // namespace converter
