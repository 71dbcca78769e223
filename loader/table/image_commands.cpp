// Building a card image file from the voice table ("Сохранить образ").
#include "loader/table/image_commands.h"

#include <system_error>

#include "loader/image/build_checks.h"
#include "loader/image/card_builder.h"
#include "loader/table/build_progress.h"
#include "loader/table/figures.h"
#include "platform/files/file_filter.h"
#include "platform/files/scope_guard.h"
#include "platform/files/text.h"
#include "platform/jobs/job_runner.h"

namespace loader {

// The file is named with its size as read from disk after the build.
std::string ImageSavedText(const std::string& path) {
    return "Готово\nОбраз сохранён: " + FileWithSizeText(path);
}

ImageCommands::ImageCommands(LoaderDocument& loader, platform::MessageBox& box, platform::FileDialogs& dialogs)
    : loader_(loader), box_(box), dialogs_(dialogs) {}

// Only the two known refusals get a hint, matched by their exact text; any other message comes
// back with nothing added.
std::string BuildRefusalHint(const std::string& refusal, uint64_t voiceCount, uint64_t requiredBytes,
                             uint64_t cardCapacity, DeviceModel model) {
    if (refusal == kTooManyVoices) {
        std::string hint = "\nГолосов в таблице: " + std::to_string(voiceCount) + ", «" + image::ModelName(model) +
                           "» берёт не больше " + std::to_string(image::MaxVoicesFor(model)) + ".";
        // The other model is suggested only when the table's count would fit that model's limit;
        // otherwise the user is only told to remove voices.
        if (model == DeviceModel::TarvelA && voiceCount <= image::MaxVoicesFor(DeviceModel::TarvelB))
            hint += " Уберите лишние или выберите «" + image::ModelName(DeviceModel::TarvelB) + "».";
        else
            hint += " Уберите лишние.";
        return hint;
    }
    // The excess is given only when the requirement really exceeds the capacity, so the unsigned
    // subtraction cannot wrap.
    if (refusal == kTooLarge && requiredBytes > cardCapacity)
        return "\nИзлишек: " + BytesWithSizeText(requiredBytes - cardCapacity) +
               ". Уберите голоса или выберите карту больше.";
    return {};
}

namespace {

// The checks' refusals, each with what the user can do about it below.
class HintedRefusals : public platform::MessageBox {
public:
    HintedRefusals(platform::MessageBox& box, const LoaderDocument& loader) : box_(box), loader_(loader) {}
    // Every text the checks show gets its hint appended, computed from the document's figures at
    // the moment it is shown.
    int show(const std::string& text, const std::string& caption, platform::Buttons buttons,
             platform::Icon icon) override {
        return box_.show(text + BuildRefusalHint(text, loader_.VoiceCount, loader_.RequiredBytes,
                                                 loader_.CardCapacity, loader_.Model),
                         caption, buttons, icon);
    }

private:
    platform::MessageBox& box_;
    const LoaderDocument& loader_;
};

}  // namespace

bool ImageCommands::CheckBeforeBuild(platform::Buttons buttons) {
    loader_.stopListening();
    // MaxVoices is refreshed from the current model before the checks.
    loader_.MaxVoices = image::MaxVoicesFor(loader_.Model);
    // The checks report their refusals through the hinting wrapper rather than the plain box.
    HintedRefusals box(box_, loader_);
    return image::CheckBeforeBuild(loader_.VoiceCount, loader_.RequiredBytes, loader_.CardCapacity, loader_.Model,
                                   box, buttons);
}

bool ImageCommands::BuildCardImage(const std::string& path) {
    // Refused while any job runs, a list load included, not only another build.
    if (loader_.jobRunning()) return false;
    std::vector<image::VoiceSource> voices;
    for (const VoiceRow& row : loader_.table.voices()) voices.push_back({row.fileName, row.path, {}});

    BuildProgress ownProgress(loader_);
    // An observer supplied by the window takes precedence over the local one.
    BuildProgress& progress = loader_.buildObserver ? *loader_.buildObserver : ownProgress;
    // Whatever ends the build, an exception included, the commands are free
    // again afterwards.
    LoaderDocument::RunningJob job(loader_, Job::Build);
    // The build runs off the window's thread where the window gives it a
    // runner: the window keeps painting, and its boxes appear on its thread.
    platform::InPlaceJobRunner inPlace;
    // Without a runner from the window, the build runs in place on the calling thread.
    platform::JobRunner& runner = loader_.buildRunner ? *loader_.buildRunner : inPlace;
    // The builder's messages go through this box, which is tied to the runner chosen above.
    platform::JobMessageBox box(box_, runner);
    image::DebugView canvas;
    progress.runner = &runner;
    // Both point at locals of this call; the guard clears them on every exit so that an observer
    // owned by the window is not left holding them.
    progress.canvas = &canvas;
    platform::ScopeGuard forget([&] {
        progress.runner = nullptr;
        progress.canvas = nullptr;
    });
    image::CardImageBuilder builder(box, &progress);
    builder.debugView = &canvas;
    // The model is copied before the run, so the build uses the model chosen when it started.
    const DeviceModel model = loader_.Model;
    platform::JobProgress counters;
    bool built = false;
    // built is read after run returns and stays false unless the job sets it.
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
    // A cancelled dialog or an empty name ends the command quietly.
    if (!chosen || chosen->empty()) return;

    const std::string path = platform::WithDefaultExtension(*chosen, options.defaultExt);
    // Success is announced with the file's name and its size on disk.
    if (BuildCardImage(path)) box_.show(ImageSavedText(path), "Сообщение", platform::Buttons::Ok, platform::Icon::Information);
}

}  // namespace loader
