// Building a card image file from the voice table ("Сохранить образ").
#include "loader/image/build_checks.h"
#include "loader/image/card_builder.h"
#include "loader/table/build_progress.h"
#include "loader/table/loader.h"
#include "platform/files/file_filter.h"
#include "platform/files/scope_guard.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace loader {

bool Loader::CheckBeforeBuild(platform::Buttons buttons) {
    stopListening();
    MaxVoices = image::MaxVoicesFor(Model);
    return image::CheckBeforeBuild(VoiceCount, RequiredBytes, CardCapacity, Model, messages_, buttons);
}

bool Loader::BuildCardImage(const std::string& path) {
    if (BuildRunning()) return false;
    std::vector<image::VoiceSource> voices;
    for (const VoiceRow& row : table.voices()) voices.push_back({row.fileName, row.path, {}});

    BuildProgress ownProgress(*this);
    BuildProgress& progress = buildObserver ? *buildObserver : ownProgress;
    // Whatever ends the build, an exception included, the commands are free
    // again afterwards.
    platform::ScopeGuard freeCommands([&] {
        if (BuildInProgress) progress.setBuildInProgress(false);
    });
    image::CardImageBuilder builder(messages_, &progress);
    builder.debugView = &preview.Image1();
    return builder.BuildCardImage(path, voices, Model);
}

void Loader::SaveBinBtnClick() {
    if (BuildRunning()) return;
    if (!CheckBeforeBuild(platform::Buttons::Ok)) return;

    platform::FileDialogOptions options;
    options.filter = "*.bix|*.bix";
    options.defaultExt = "bix";
    options.overwritePrompt = true;
    const auto chosen = dialogs_.saveFile(options);
    if (!chosen || chosen->empty()) return;

    if (BuildCardImage(platform::WithDefaultExtension(*chosen, options.defaultExt)))
        messages_.show("Готово", "Сообщение", platform::Buttons::Ok, platform::Icon::Information);
}

}  // namespace loader
