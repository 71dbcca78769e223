// sndload build: a card image file from voice files and lists, with the
// same checks and the same builder as "Сохранить образ" in the window.
#include <QCoreApplication>
#include <filesystem>
#include <optional>
#include <system_error>

#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/image/build_checks.h"
#include "loader/image/card_builder.h"
#include "loader/lists/list_file.h"
#include "loader/table/voice_table.h"
#include "platform/ui/console_message_box.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

namespace {

std::optional<image::DeviceModel> parseModel(const std::string& text) {
    if (text == "A" || text == "a" || text == "А" || text == "а" || text == "Тарвел-А")
        return image::DeviceModel::TarvelA;
    if (text == "B" || text == "b" || text == "Б" || text == "б" || text == "Тарвел-Б")
        return image::DeviceModel::TarvelB;
    return std::nullopt;
}

// A voice named on the command line or in a list, and how the messages name it.
struct NamedVoice {
    VoiceRowRead read;
    std::string shownAs;
};

// The voices of a list file, each read the way the window reads a list: an
// entry is taken from the list's folder unless it holds a full path.
bool readList(const std::string& listPath, const std::string& startFolder,
              std::vector<NamedVoice>* voices, platform::MessageBox& box) {
    std::vector<std::string> entries;
    std::string error;
    if (ReadListFile(ResolvePath(startFolder, listPath), &entries, &error) != ListReadStatus::Ok) {
        box.show(error, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    const std::string folder = ListFolder(listPath, startFolder);
    const std::filesystem::path given = std::filesystem::path(listPath).parent_path();
    for (const std::string& entry : entries) {
        if (entry.empty()) continue;
        const std::filesystem::path p(entry);
        voices->push_back({ReadListEntry(entry, folder), p.is_absolute() ? entry : (given / p).string()});
    }
    return true;
}

}  // namespace

int RunBuild(const Args& args, Console& console) {
    ArgumentParser parser(
        "build",
        QT_TRANSLATE_NOOP("sndload", "Builds a card image file of the voices, in the order given: voice files and the\n"
        "voices of list files (entries without a folder lie beside their list)."),
        {{{"model"}, QT_TRANSLATE_NOOP("sndload", "Device model: A (Тарвел-А) or B (Тарвел-Б)."), "A|B", "--model needs A or B"},
         {{"list"}, QT_TRANSLATE_NOOP("sndload", "Adds the voices of a list file."), "LISTFILE", "--list needs a list file"},
         {{"o", "output"}, QT_TRANSLATE_NOOP("sndload", "The image file to write."), "IMAGE.bix", "--output needs a file name"}},
        {{"VOICE.trv", QT_TRANSLATE_NOOP("sndload", "Voice files."), "voices", 0, Positional::kAny}});
    if (const auto done = parser.parse(args, console)) return *done;

    std::error_code ec;
    const std::string startFolder = std::filesystem::current_path(ec).string();
    platform::ConsoleMessageBox box(console.err);
    std::optional<image::DeviceModel> model;
    std::string output;
    std::vector<NamedVoice> voices;
    for (const Argument& arg : parser.inOrder()) {
        const std::string& value = arg.value;
        if (arg.option == "model") {
            model = parseModel(value);
            if (!model) return BadUsage(console, "build", "unknown model '" + value + "' (A or B)");
        } else if (arg.option == "output") {
            output = value;
        } else if (arg.option == "list") {
            if (!readList(value, startFolder, &voices, box)) return kExitFailed;
        } else if (arg.option.empty()) {
            voices.push_back({ReadVoiceRow(value, startFolder), value});
        }
    }
    if (!model) return BadUsage(console, "build", "no --model given");
    if (output.empty()) return BadUsage(console, "build", "no --output given");
    if (voices.empty()) return BadUsage(console, "build", "no voices given");

    // Each voice is judged as adding it to the table judges it.
    std::vector<image::VoiceSource> sources;
    uint64_t requiredBytes = 0;
    for (const NamedVoice& v : voices) {
        const std::string problem = v.read.problemText(v.shownAs);
        if (v.read.problem == voice::VoiceProblem::Unreadable) {
            box.show(problem, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
            return kExitFailed;
        }
        if (!v.read.usable()) {
            box.show(problem, "Ошибка", platform::Buttons::Ok, platform::Icon::Warning);
            return kExitFailed;
        }
        requiredBytes += RequiredBytesOf(v.read.row);
        sources.push_back({v.read.row.fileName, v.read.row.path, v.shownAs});
    }
    if (!image::CheckBeforeBuild(sources.size(), requiredBytes, image::kDefaultCardCapacity, *model, box))
        return kExitFailed;

    // The image is written last, over its target: were the target one of the
    // voices (by its own name or through a link), the voice would be lost.
    const std::string outputPath = ResolvePath(startFolder, output);
    for (const image::VoiceSource& source : sources) {
        std::error_code notThere;
        if (std::filesystem::equivalent(outputPath, source.path, notThere)) {
            box.show("Файл образа " + output + " - это голос " + source.shownAs + ", заменить его нельзя",
                     "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
            return kExitFailed;
        }
    }

    const auto app = EnsureApplication(QtNeeds::Gui);
    image::CardImageBuilder builder(box);
    if (!builder.BuildCardImage(outputPath, sources, *model)) return kExitFailed;
    console.out << platform::EscapeControlChars(output) << ": " << sources.size() << " voices, "
                << image::ModelName(*model) << '\n';
    console.out.flush();
    return kExitDone;
}

}  // namespace loader::cli
