// sndload read: a memory card's image back into a file, through the same
// discovery and checks as `sndload write`, read past the system's cache and
// only as far as the image reaches.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "loader/card/card_discovery.h"
#include "loader/card/card_reader.h"
#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/cli/terminal_progress.h"
#include "platform/console_output.h"
#include "platform/udisks_block_devices.h"

namespace loader::cli {

int RunRead(const QStringList& args, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads the card image from a memory card (one that `sndload devices` lists)\n"
        "into a file: the header, the directory and every record, nothing past them."));
    const QList<QCommandLineOption> options = {
        {QStringLiteral("device"), QStringLiteral("The card: its device path or name."), QStringLiteral("PATH")},
        {QStringLiteral("sysroot"), QStringLiteral("Reads sysfs, the mount table and the devices below DIR."),
         QStringLiteral("DIR")},
    };
    parser.addPositionalArgument(QStringLiteral("image"), QStringLiteral("The image file to write."),
                                 QStringLiteral("OUT.bix"));
    if (const auto done = ParseArguments(parser, options, args, "read",
                                         {{QStringLiteral("device"), "--device needs a device path"},
                                          {QStringLiteral("sysroot"), "--sysroot needs a folder"}},
                                         out, err))
        return *done;
    const QStringList devicesGiven = parser.values(QStringLiteral("device"));
    const QStringList images = parser.positionalArguments();
    if (devicesGiven.isEmpty()) return BadUsage(err, "no --device given");
    if (devicesGiven.size() > 1) return BadUsage(err, "more than one --device given");
    if (images.isEmpty()) return BadUsage(err, "no image file given");
    if (images.size() > 1) return BadUsage(err, "more than one image file given");
    const std::string device = str(devicesGiven.first());
    const std::string output = str(images.first());

    // udisks2 is asked over D-Bus where the user may not read the card.
    const auto app = EnsureCoreApplication();
    platform::SystemBlockDevices devices(str(parser.value(QStringLiteral("sysroot"))));
    const auto card = card::OfferedCardNamed(devices, device);
    if (!card) {
        err << platform::EscapeControlChars(device) << ": не карта памяти (sndload devices показывает карты)\n";
        return kExitFailed;
    }
    CancelOnSignals cancel;
    card::CardReadResult result;
    {
        TerminalProgress progress(err, ::isatty(STDERR_FILENO) == 1, card->path + " чтение");
        result = card::CardReader(devices).ReadImage(*card, output, &progress);
    }
    if (!result.ok) {
        err << platform::OneLineMessage(result.error) << '\n';
        err.flush();
        cancel.endIfSignalled();
        return kExitFailed;
    }
    out << platform::EscapeControlChars(output) << ": " << result.contents.voiceCount << " voices, "
        << image::ModelName(result.contents.model) << ", " << result.bytes << " bytes\n";
    out.flush();
    return kExitDone;
}

}  // namespace loader::cli
