#pragma once
// The loader's card image commands: "Сохранить образ", and the checks and
// the build that "Записать" makes before it writes the card. They work on
// the loader's voice table and model and run headless.
#include <cstdint>
#include <string>

#include "loader/table/loader_document.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace loader {

// What "Сохранить образ" says when the image is in place: "Готово" and,
// below it, "Образ сохранён: птицы.bix, 3 Мбайт".
std::string ImageSavedText(const std::string& path);

// The checks' refusals, worded as they always were, and the line under each that
// says what to do: "Голосов в таблице: 120, «Тарвел-А» берёт не больше 99.
// Уберите лишние или выберите «Тарвел-Б»."; "Излишек: 7745024 (7 Мбайт).
// Уберите голоса или выберите карту больше." Empty for any other text.
inline constexpr char kTooManyVoices[] = "Превышено допустимое количество голосов";
inline constexpr char kTooLarge[] = "Превышен максимальный объем";
std::string BuildRefusalHint(const std::string& refusal, uint64_t voiceCount, uint64_t requiredBytes,
                             uint64_t cardCapacity, DeviceModel model);

class ImageCommands {
public:
    ImageCommands(LoaderDocument& loader, platform::MessageBox& box, platform::FileDialogs& dialogs);

    // "Сохранить образ": checks, the save dialog, the build, "Готово" with
    // the image's name and size.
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
