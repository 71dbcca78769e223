// Building a card image file from the voice table ("Сохранить образ").
#include "loader/table/image_commands.h"

#include "loader/image/build_checks.h"
#include "loader/image/card_builder.h"
#include "loader/table/build_progress.h"
#include "platform/files/file_filter.h"
#include "platform/files/scope_guard.h"
#include "platform/jobs/job_runner.h"

namespace loader {

ImageCommands::ImageCommands(LoaderDocument& loader, platform::MessageBox& box, platform::FileDialogs& dialogs)
    : loader_(loader), box_(box), dialogs_(dialogs) {}

bool ImageCommands::CheckBeforeBuild(platform::Buttons buttons) {
    loader_.stopListening();
    loader_.MaxVoices = image::MaxVoicesFor(loader_.Model);
    return image::CheckBeforeBuild(loader_.VoiceCount, loader_.RequiredBytes, loader_.CardCapacity, loader_.Model,
                                   box_, buttons);
}

bool ImageCommands::BuildCardImage(const std::string& path) {
    if (loader_.jobRunning()) return false;
    std::vector<image::VoiceSource> voices;
    for (const VoiceRow& row : loader_.table.voices()) voices.push_back({row.fileName, row.path, {}});

    BuildProgress ownProgress(loader_);
    BuildProgress& progress = loader_.buildObserver ? *loader_.buildObserver : ownProgress;
    // Whatever ends the build, an exception included, the commands are free
    // again afterwards.
    LoaderDocument::RunningJob job(loader_, Job::Build);
    // The build runs off the window's thread where the window gives it a
    // runner: the window keeps painting, and its boxes appear on its thread.
    platform::InPlaceJobRunner inPlace;
    platform::JobRunner& runner = loader_.buildRunner ? *loader_.buildRunner : inPlace;
    platform::JobMessageBox box(box_, runner);
    image::DebugView canvas;
    progress.runner = &runner;
    progress.canvas = &canvas;
    platform::ScopeGuard forget([&] {
        progress.runner = nullptr;
        progress.canvas = nullptr;
    });
    image::CardImageBuilder builder(box, &progress);
    builder.debugView = &canvas;
    const DeviceModel model = loader_.Model;
    platform::JobProgress counters;
    bool built = false;
    runner.run(counters, [&] { built = builder.BuildCardImage(path, voices, model); });
    return built;
}

void ImageCommands::saveImage() {
    if (loader_.jobRunning()) return;
    if (!CheckBeforeBuild(platform::Buttons::Ok)) return;

    platform::FileDialogOptions options;
    options.filter = "*.bix|*.bix";
    options.defaultExt = "bix";
    options.overwritePrompt = true;
    const auto chosen = dialogs_.saveFile(options);
    if (!chosen || chosen->empty()) return;

    if (BuildCardImage(platform::WithDefaultExtension(*chosen, options.defaultExt)))
        box_.show("Готово", "Сообщение", platform::Buttons::Ok, platform::Icon::Information);
}

}  // namespace loader
