// sndload read: a memory card's image back into a file, through the same
// discovery and checks as `sndload write`, read past the system's cache and
// only as far as the image reaches.
#include <QCoreApplication>

#include "loader/card/card_discovery.h"
#include "loader/card/card_reader.h"
#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/cli/terminal_progress.h"
#include "platform/devices/udisks_block_devices.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

int RunRead(const Args& args, Console& console) {
    ArgumentParser parser(
        "read",
        QT_TRANSLATE_NOOP("sndload", "Reads the card image from a memory card (one that `sndload devices` lists)\n"
        "into a file: the header, the directory and every record, nothing past them."),
        {{{"device"}, QT_TRANSLATE_NOOP("sndload", "The card: its device path or name."), "PATH", "--device needs a device path"},
         {{"sysroot"}, QT_TRANSLATE_NOOP("sndload", "Reads sysfs, the mount table and the devices below DIR."), "DIR", "--sysroot needs a folder"}},
        {{"OUT.bix", QT_TRANSLATE_NOOP("sndload", "The image file to write."), "image file"}});
    // When the parser has already settled the call, its exit status is returned as is.
    if (const auto done = parser.parse(args, console)) return *done;
    const auto devicesGiven = parser.values("device");
    const auto images = parser.positional();
    // Exactly one card is read per run: no --device and repeated --device are both usage errors
    // with status 2.
    if (devicesGiven.empty()) return BadUsage(console, "read", "no --device given");
    if (devicesGiven.size() > 1) return BadUsage(console, "read", "more than one --device given");
    const std::string& device = devicesGiven.front();
    const std::string& output = images.front();

    // udisks2 is asked over D-Bus where the user may not read the card.
    const auto app = EnsureApplication(QtNeeds::Core);
    platform::SystemBlockDevices devices(parser.value("sysroot"));
    // The name or path is accepted only if it matches a card that discovery offers; any other
    // device is refused before anything is opened.
    const auto card = card::OfferedCardNamed(devices, device);
    if (!card) {
        console.err << platform::EscapeControlChars(device) << ": не карта памяти (sndload devices показывает карты)\n";
        return kExitFailed;
    }
    platform::TerminalJobRunner runner;
    card::CardReadResult result;
    {
        TerminalProgress shown(console.err, console.showsProgress, platform::EscapeControlChars(card->path) + " чтение");
        runner.show = shown.shower();
        platform::JobProgress progress;
        // The read runs as a job of the runner, reporting into progress, which the shower draws.
        runner.run(progress, [&] { result = card::CardReader(devices).ReadImage(*card, output, &progress); });
    }
    if (!result.ok) {
        console.err << platform::OneLineMessage(result.error) << '\n';
        console.err.flush();
        // The error is written and flushed before endIfSignalled runs, so a stopped read still
        // leaves its reason on stderr.
        runner.endIfSignalled();
        return kExitFailed;
    }
    console.out << platform::EscapeControlChars(output) << ": " << result.contents.voiceCount << " voices, "
                << image::ModelName(*result.contents.model) << ", " << result.bytes << " bytes\n";
    console.out.flush();
    return kExitDone;
}

}  // namespace loader::cli
