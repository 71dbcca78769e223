#pragma once
// The loader's card image commands: "Сохранить образ", and the checks and
// the build that "Записать" makes before it writes the card. They work on
// the loader's voice table and model and run headless.
#include <string>

#include "loader/table/loader_document.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace loader {

class ImageCommands {
public:
    ImageCommands(LoaderDocument& loader, platform::MessageBox& box, platform::FileDialogs& dialogs);

    // "Сохранить образ": checks, the save dialog, the build, "Готово".
    void saveImage();
    // The checks both build commands make; tells the user why it refuses.
    bool CheckBeforeBuild(platform::Buttons buttons);
    // Builds the image of the table for the chosen model into path.
    bool BuildCardImage(const std::string& path);

private:
    LoaderDocument& loader_;
    platform::MessageBox& box_;
    platform::FileDialogs& dialogs_;
};

}  // namespace loader
