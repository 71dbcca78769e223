#include "loader/card/voice_import.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "loader/card/card_reader.h"
#include "loader/card/card_writer.h"
#include "loader/image/file_image_reader.h"
#include "loader/lists/list_format.h"
#include "platform/files/input_file.h"

namespace loader::card {

VoiceImport::VoiceImport(LoaderDocument& loader, CardCommands& cards, platform::MessageBox& box,
                         platform::FileDialogs& dialogs, platform::Clock& clock, ImportObserver* observer)
    : loader_(loader), cards_(cards), box_(box), dialogs_(dialogs), clock_(clock),
      observer_(observer ? observer : &noObserver_) {}

void VoiceImport::error(const std::string& text) {
    box_.show(text, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
}

std::string VoiceImport::SuggestedFolderName(const std::string& parent, const std::string& what,
                                             const platform::LocalDate& date) {
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", date.year, date.month, date.day);
    const std::string base = what + " " + day;
    std::string name = base;
    std::error_code ec;
    for (int k = 2; std::filesystem::exists(std::filesystem::path(parent) / name, ec) && k < 1000; ++k)
        name = base + " (" + std::to_string(k) + ")";
    return name;
}

std::string VoiceImport::chooseFolder(const std::string& what) {
    platform::FileDialogOptions options;
    options.title = "Папка для голосов";
    // A new folder beside the one the user worked in last.
    options.initialDir = dialogs_.lastFolder();
    options.fileName = SuggestedFolderName(options.initialDir, what, clock_.today());
    const auto chosen = dialogs_.chooseFolder(options);
    return chosen ? *chosen : std::string();
}

void VoiceImport::AddVoicesFromImage() {
    if (loader_.jobRunning()) return;
    if (loader_.hooks.StopListening) loader_.hooks.StopListening();
    // The image's voices come with its model: the table's edits are offered
    // for keeping first.
    if (!loader_.ConfirmUnsavedChanges()) return;
    platform::FileDialogOptions options;
    options.filter = "*.bix; *.bie; *.bin|*.bix; *.bie; *.bin";
    const auto chosen = dialogs_.openFiles(options);
    if (!chosen || chosen->empty()) return;
    const std::string path = ResolvePath(loader_.startFolder, chosen->front());

    platform::InputFile::Problem problem{};
    const auto reader = image::FileImageReader::Open(path, &problem);
    if (!reader) {
        error(problem == platform::InputFile::Problem::NotFound      ? "Файл " + path + " не найден"
              : problem == platform::InputFile::Problem::NotAccepted ? platform::NotRegularFileText(path)
                                                                     : "Не удалось открыть файл " + path);
        return;
    }
    // A file that holds no image, or a damaged one, is told before the user
    // is asked for a folder.
    const auto read = image::DecodeCardDirectory(*reader, image::ImageMedium::File);
    if (!read.whole()) {
        error(image::ImageProblemText(read, image::ImageMedium::File, path));
        return;
    }
    const std::string folder = chooseFolder(std::filesystem::path(path).stem().string());
    if (folder.empty()) return;
    extractAndAdd([&](platform::JobProgress* progress) {
        return ExtractVoicesToFolder({*reader, image::ImageMedium::File, path}, folder, progress);
    });
}

void VoiceImport::AddVoicesFromCard() {
    if (loader_.jobRunning()) return;
    if (loader_.hooks.StopListening) loader_.hooks.StopListening();
    if (!loader_.ConfirmUnsavedChanges()) return;
    const auto card = cards_.SelectedCard();
    if (!card) {
        error(kDeviceUnavailable);
        return;
    }
    CardReader reader(cards_.devices());
    std::string problem;
    {
        // Looked at before the user is asked for a folder, and let go while
        // the dialog is open; the extraction judges the card once more.
        const auto source = reader.OpenCard(*card, &problem);
        if (!source) {
            error(problem);
            return;
        }
        const auto read = image::DecodeCardDirectory(*source, image::ImageMedium::Card);
        if (!read.whole()) {
            error(image::ImageProblemText(read, image::ImageMedium::Card, card->path));
            return;
        }
    }
    const std::string folder = chooseFolder(card->name);
    if (folder.empty()) return;
    extractAndAdd([&](platform::JobProgress* progress) {
        const auto source = reader.OpenCard(*card, &problem);
        if (!source) {
            ExtractionResult failed;
            failed.error = problem;
            return failed;
        }
        return ExtractVoicesToFolder({*source, image::ImageMedium::Card, card->path}, folder, progress);
    });
}

void VoiceImport::extractAndAdd(const std::function<ExtractionResult(platform::JobProgress*)>& extract) {
    ExtractionResult result;
    {
        // Every command but Esc is held off while the voices are taken out.
        LoaderDocument::RunningJob job(loader_, Job::Import);
        observer_->showBusyPanel(true);
        observer_->runJob([&] { result = extract(observer_); });
        observer_->showBusyPanel(false);
    }

    // Esc leaves nothing behind and needs no message.
    if (result.status == ExtractionResult::Status::Cancelled) return;
    if (result.status != ExtractionResult::Status::Done) {
        error(result.error);
        return;
    }
    // Records that could not become voices are named; the others go on.
    if (!result.skipped.empty()) {
        std::string text;
        for (const std::string& line : result.skipped) text += (text.empty() ? "" : "\n") + line;
        error(text);
    }
    // The voices belong to the image's model; they go into the table the way
    // "Добавить" puts voice files there.
    loader_.Model = result.model;
    loader_.modelChosen();
    loader_.addVoiceFiles(result.voiceFiles);
}

}  // namespace loader::card
