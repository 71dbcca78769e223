// sndload extract: the voices of a card image file, or of a card, back into
// voice files, with a list to build the same card again.
#include <sys/stat.h>

#include <QCoreApplication>
#include <memory>

#include "loader/card/card_discovery.h"
#include "loader/card/card_reader.h"
#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/cli/terminal_progress.h"
#include "loader/image/file_image_reader.h"
#include "loader/image/voice_extraction.h"
#include "platform/devices/udisks_block_devices.h"
#include "platform/files/input_file.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

namespace {

int failed(std::ostream& err, const std::string& message) {
    err << platform::EscapeControlChars(message) << '\n';
    err.flush();
    return kExitFailed;
}

}  // namespace

int RunExtract(const Args& args, Console& console) {
    ArgumentParser parser(
        "extract",
        QT_TRANSLATE_NOOP("sndload", "Takes the voices out of a card image file, or of a memory card, into OUTDIR\n"
        "(empty or new): 01.trv, 02.trv, ... in card order, the list voices.txt naming\n"
        "them, and for Тарвел-Б each voice's menu item as 01.png, 02.png, ...\n"
        "For Тарвел-Б each voice's name is read back from its menu item and kept\n"
        "before the card number in square brackets (\"Сова [01].trv\", \"[03].trv\" for an\n"
        "empty name), so that it shows the same name again; a voice whose picture\n"
        "gives no name, or a name no file can carry, keeps its number and is told\n"
        "on stderr (\"Голос 3: имя не прочитано с картинки\").\n"
        "A record that cannot become a voice the loader takes is named and skipped\n"
        "(exit status 1). A file that appears in OUTDIR meanwhile is left alone and\n"
        "stops the extraction, removing what it made. A card is given with --device."),
        {{{"to"}, QT_TRANSLATE_NOOP("sndload", "The folder for the voices: empty, or not there yet."), "OUTDIR", "--to needs a folder"},
         {{"device"}, QT_TRANSLATE_NOOP("sndload", "Reads the card instead: its device path or name."), "PATH", "--device needs a device path"},
         {{"sysroot"}, QT_TRANSLATE_NOOP("sndload", "Reads sysfs, the mount table and the devices below DIR."), "DIR", "--sysroot needs a folder"}},
        {{"IMAGE.bix", QT_TRANSLATE_NOOP("sndload", "The image file."), "image", 0, 1}});
    if (const auto done = parser.parse(args, console)) return *done;
    const auto devicesGiven = parser.values("device");
    const auto images = parser.positional();
    const std::string folder = parser.value("to");
    if (folder.empty()) return BadUsage(console, "extract", "no --to given");
    if (devicesGiven.size() > 1) return BadUsage(console, "extract", "more than one --device given");
    if (images.empty() && devicesGiven.empty()) return BadUsage(console, "extract", "no image or --device given");
    if (!images.empty() && !devicesGiven.empty())
        return BadUsage(console, "extract", "give an image or --device, not both");
    std::ostream& err = console.err;

    // udisks2 is asked over D-Bus where the user may not read the card; the
    // names are read back in the screen font.
    const auto app = EnsureApplication(QtNeeds::Gui);
    platform::TerminalJobRunner runner;
    const std::string label = platform::EscapeControlChars(folder) + " извлечение";
    // The voices are taken out as a job of the runner: Ctrl+C stops it, and
    // it removes what it wrote.
    const auto extract = [&](const ExtractionSource& source) {
        ExtractionResult result;
        TerminalProgress shown(err, console.showsProgress, label);
        runner.show = shown.shower();
        platform::JobProgress progress;
        runner.run(progress, [&] { result = ExtractVoicesToFolder(source, folder, &progress); });
        return result;
    };
    ExtractionResult result;
    if (!images.empty()) {
        const std::string& path = images.front();
        platform::InputFile::Problem problem{};
        const auto reader = image::FileImageReader::Open(path, &problem);
        if (!reader) {
            return failed(err, problem == platform::InputFile::Problem::NotFound ? "Файл " + path + " не найден"
                               : problem == platform::InputFile::Problem::NotAccepted
                                   ? platform::NotRegularFileText(path)
                                   : "Не удалось открыть файл " + path);
        }
        // A card is read through --device: only the length its image uses,
        // and only a device that is offered as a card.
        struct stat st {};
        if (::fstat(reader->fileDescriptor(), &st) == 0 && S_ISBLK(st.st_mode))
            return failed(err, "Это устройство; укажите его через --device");
        result = extract({*reader, image::ImageMedium::File, path});
    } else {
        const std::string& device = devicesGiven.front();
        platform::SystemBlockDevices devices(parser.value("sysroot"));
        const auto card = card::OfferedCardNamed(devices, device);
        if (!card) return failed(err, device + ": не карта памяти (sndload devices показывает карты)");
        std::string problem;
        const auto source = card::CardReader(devices).OpenCard(*card, &problem);
        if (!source) {
            // The card's refusal names what it found, its names escaped already.
            err << platform::OneLineMessage(problem) << '\n';
            err.flush();
            return kExitFailed;
        }
        result = extract({*source, image::ImageMedium::Card, card->path});
    }
    if (result.status != ExtractionResult::Status::Done) {
        failed(err, result.error);
        runner.endIfSignalled();
        return kExitFailed;
    }
    // Records that could not become voices are named; the others are there.
    for (const std::string& skipped : result.skipped) err << platform::OneLineMessage(skipped) << '\n';
    // Voices that kept their numbers for want of a name.
    for (const std::string& unread : result.unreadNames) err << platform::OneLineMessage(unread) << '\n';
    err.flush();
    console.out << platform::EscapeControlChars(folder) << ": " << result.voiceFiles.size() << " voices, "
                << image::ModelName(result.model) << '\n';
    console.out.flush();
    return result.skipped.empty() ? kExitDone : kExitFailed;
}

}  // namespace loader::cli
