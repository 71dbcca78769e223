// sndload extract: the voices of a card image file, or of a card, back into
// voice files, with a list to build the same card again.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <memory>

#include "loader/card/card_discovery.h"
#include "loader/card/card_reader.h"
#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/cli/terminal_progress.h"
#include "loader/image/file_image_reader.h"
#include "loader/voice_extraction.h"
#include "platform/console_output.h"
#include "platform/input_file.h"
#include "platform/udisks_block_devices.h"

namespace loader::cli {

namespace {

int failed(std::ostream& err, const std::string& message) {
    err << platform::EscapeControlChars(message) << '\n';
    err.flush();
    return kExitFailed;
}

}  // namespace

int RunExtract(const QStringList& args, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Takes the voices out of a card image file, or of a memory card, into OUTDIR\n"
        "(empty or new): 01.trv, 02.trv, ... in card order, the list voices.txt naming\n"
        "them, and for Тарвел-Б each voice's menu item as 01.png, 02.png, ..."));
    const QList<QCommandLineOption> options = {
        {QStringLiteral("to"), QStringLiteral("The folder for the voices: empty, or not there yet."),
         QStringLiteral("OUTDIR")},
        {QStringLiteral("device"), QStringLiteral("Reads the card instead: its device path or name."),
         QStringLiteral("PATH")},
        {QStringLiteral("sysroot"), QStringLiteral("Reads sysfs, the mount table and the devices below DIR."),
         QStringLiteral("DIR")},
    };
    parser.addPositionalArgument(QStringLiteral("image"), QStringLiteral("The image file."),
                                 QStringLiteral("[IMAGE.bix]"));
    if (const auto done = ParseArguments(parser, options, args, "extract",
                                         {{QStringLiteral("to"), "--to needs a folder"},
                                          {QStringLiteral("device"), "--device needs a device path"},
                                          {QStringLiteral("sysroot"), "--sysroot needs a folder"}},
                                         out, err))
        return *done;
    const QStringList devicesGiven = parser.values(QStringLiteral("device"));
    const QStringList images = parser.positionalArguments();
    const std::string folder = str(parser.value(QStringLiteral("to")));
    if (folder.empty()) return BadUsage(err, "no --to given");
    if (devicesGiven.size() > 1) return BadUsage(err, "more than one --device given");
    if (images.size() > 1) return BadUsage(err, "more than one image given");
    if (images.isEmpty() && devicesGiven.isEmpty()) return BadUsage(err, "no image or --device given");
    if (!images.isEmpty() && !devicesGiven.isEmpty()) return BadUsage(err, "give an image or --device, not both");

    // udisks2 is asked over D-Bus where the user may not read the card.
    const auto app = EnsureCoreApplication();
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    CancelOnSignals cancel;
    ExtractionResult result;
    if (!images.isEmpty()) {
        const std::string path = str(images.first());
        platform::InputFile::Problem problem{};
        const auto reader = image::FileImageReader::Open(path, &problem);
        if (!reader) {
            return failed(err, problem == platform::InputFile::Problem::NotFound ? "Файл " + path + " не найден"
                               : problem == platform::InputFile::Problem::NotAccepted
                                   ? platform::NotRegularFileText(path)
                                   : "Не удалось открыть файл " + path);
        }
        TerminalProgress progress(err, showProgress, folder + " извлечение");
        result = ExtractVoicesToFolder({*reader, image::ImageMedium::File, path}, folder, &progress);
    } else {
        const std::string device = str(devicesGiven.first());
        platform::SystemBlockDevices devices(str(parser.value(QStringLiteral("sysroot"))));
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
        TerminalProgress progress(err, showProgress, folder + " извлечение");
        result = ExtractVoicesToFolder({*source, image::ImageMedium::Card, card->path}, folder, &progress);
    }
    if (result.status != ExtractionResult::Status::Done) {
        failed(err, result.error);
        cancel.endIfSignalled();
        return kExitFailed;
    }
    out << platform::EscapeControlChars(folder) << ": " << result.voiceFiles.size() << " voices, "
        << image::ModelName(result.model) << '\n';
    out.flush();
    return kExitDone;
}

}  // namespace loader::cli
