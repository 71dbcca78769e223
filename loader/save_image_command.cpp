// Building a card image file from the voice table ("Сохранить образ").
#include <filesystem>
#include <system_error>

#include "loader/build_progress.h"
#include "loader/image/build_checks.h"
#include "loader/image/card_builder.h"
#include "loader/loader.h"
#include "platform/file_dialog.h"
#include "platform/file_filter.h"
#include "platform/message_box.h"

namespace loader {

// Playback stops before the checks, and MaxVoices is refreshed from the current model so that it
// matches the limit the checks use.
bool Loader::CheckBeforeBuild(platform::Buttons buttons) {
    stopListening();
    MaxVoices = image::MaxVoicesFor(Model);
    return image::CheckBeforeBuild(VoiceCount, RequiredBytes, CardCapacity, Model, messages_, buttons);
}

bool Loader::BuildCardImage(const std::string& path) {
    if (buildRunning_) return false;
    std::vector<image::VoiceSource> voices;
    // Row 0 holds the headers, so the voices start at row 1, each taken as its file-name and path
    // cells.
    for (int r = 1; r < table.RowCount(); ++r)
        voices.push_back({table.cell(r, ColFileName), table.cell(r, ColPath)});

    BuildProgress ownProgress(*this);
    // An observer set on the loader takes precedence; otherwise progress goes to a BuildProgress
    // that lives only for this call.
    image::CardImageBuilder builder(messages_, buildObserver ? buildObserver : &ownProgress);
    builder.debugView = &preview.Image1();
    // buildRunning_ makes this method and SaveBinBtnClick refuse a second build while this one
    // runs.
    buildRunning_ = true;
    const bool built = builder.BuildCardImage(path, voices, Model);
    buildRunning_ = false;
    return built;
}

void Loader::SaveBinBtnClick() {
    if (buildRunning_) return;
    if (!CheckBeforeBuild(platform::Buttons::Ok)) return;

    // Voices added from a list keep paths relative to the folder they were
    // added from; the dialog must not move the process elsewhere.
    std::error_code ec;
    // The folder is read before the dialog and restored after it, but only if the read succeeded.
    const auto workingFolder = std::filesystem::current_path(ec);
    platform::FileDialogOptions options;
    options.filter = "*.bix|*.bix";
    options.defaultExt = "bix";
    options.overwritePrompt = true;
    const auto chosen = dialogs_.saveFile(options);
    if (!ec) std::filesystem::current_path(workingFolder, ec);
    // A cancelled dialog or an empty name ends the command without building.
    if (!chosen || chosen->empty()) return;

    // "Готово" is shown only when the builder reports success; failures are left to the builder's
    // own messages.
    if (BuildCardImage(platform::WithDefaultExtension(*chosen, options.defaultExt)))
        messages_.show("Готово", "Сообщение", platform::Buttons::Ok, platform::Icon::Information);
}

}  // namespace loader
