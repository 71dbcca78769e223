// sndload check: whether memory cards hold what they claim, one line a card.
// The probe writes a few dozen blocks and puts back what it overwrote.
#include <QCoreApplication>

#include "loader/card/card_access.h"
#include "loader/card/card_discovery.h"
#include "loader/card/card_probe.h"
#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "platform/devices/udisks_block_devices.h"
#include "platform/jobs/terminal_job_runner.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

int RunCheck(const Args& args, Console& console) {
    ArgumentParser parser(
        "check",
        QT_TRANSLATE_NOOP("sndload", "Tells whether memory cards (those `sndload devices` lists) hold what they\n"
        "claim: blocks written at a few dozen places over the whole card are read back\n"
        "from the card, and every block overwritten is put back. One line a card:\n"
        "\"sdb: настоящая, 7580 Мбайт\" or \"sdb: поддельная: хранит не больше 7580 Мбайт\n"
        "из 61035\". A mounted card is not checked. Exit status 0 when every card is\n"
        "genuine, 1 otherwise."),
        {{{"device"}, QT_TRANSLATE_NOOP("sndload", "A card to check: its device path or name; give it once for each card."), "PATH",
          "--device needs a device path"},
         {{"sysroot"}, QT_TRANSLATE_NOOP("sndload", "Reads sysfs, the mount table and the devices below DIR."), "DIR", "--sysroot needs a folder"}});
    // parse returns an exit status when it has already finished the command, for --help or a bad
    // option; otherwise checking goes on.
    if (const auto done = parser.parse(args, console)) return *done;
    const auto paths = parser.values("device");
    if (paths.empty()) return BadUsage(console, "check", "no --device given");
    // check takes no positional arguments; the first one found is named in the error.
    if (const auto extra = parser.positional(); !extra.empty())
        return BadUsage(console, "check", "unexpected argument " + extra.front());

    // udisks2 is asked on the system bus where the user may not open a card.
    const auto app = EnsureApplication(QtNeeds::Core);
    // An empty sysroot value leaves the choice of root to SystemBlockDevices.
    platform::SystemBlockDevices devices(parser.value("sysroot"));
    platform::TerminalJobRunner runner;
    bool allGenuine = true;
    for (const std::string& path : paths) {
        // Only a device that card discovery would offer is checked. A path naming anything else
        // gives null and is reported under the name as the user typed it.
        const auto card = card::OfferedCardNamed(devices, path);
        const std::string name = platform::EscapeControlChars(card ? card->name : path);
        // Each failure prints one line for that card and marks the run as not all genuine. The
        // loop then goes on, so one bad card does not stop the checks on the others.
        const auto fail = [&](const std::string& why) {
            console.out << name << ": " << platform::OneLineMessage(why) << '\n';
            allGenuine = false;
        };
        if (!card) {
            fail("не карта памяти (sndload devices показывает карты)");
            continue;
        }
        // Blocks under a mounted filesystem are not the probe's to touch.
        if (!card->mounts.empty()) {
            fail("карта смонтирована в " + card::MountPointsText(*card, ", ") + ", не проверена");
            continue;
        }
        platform::OpenError error{};
        std::string reason;
        // The card is opened for writing because the probe overwrites blocks; error and reason
        // feed the message OpenErrorText builds.
        const auto disk = devices.openForWriting(*card, &error, &reason);
        if (!disk) {
            fail(card::OpenErrorText(error, *card, reason));
            continue;
        }
        if (disk->readOnly()) {
            fail("карта защищена от записи, не проверена");
            continue;
        }
        // Ctrl+C stops the probe once it has put back what it wrote.
        platform::JobProgress progress;
        card::ProbeResult result;
        runner.run(progress, [&] {
            // The probe gets the card size in bytes (sectors times 512) and polls the progress for
            // cancellation between its steps.
            result = card::ProbeCardCapacity(*disk, card->sectors * 512, [&] { return progress.cancelRequested(); });
        });
        if (!result.ran) {
            fail(result.error);
            // This is called only after a failed probe, once its line has been printed, so a stop
            // caused by a signal is reported before the runner acts on it.
            runner.endIfSignalled();
            continue;
        }
        console.out << name << ": " << card::ProbeVerdict(result) << '\n';
        console.out.flush();
        // A verdict is printed for a fake card too, but it still makes the exit status
        // kExitFailed.
        if (result.fake) allGenuine = false;
    }
    // Any card that could not be checked, or that was fake, makes the exit status 1.
    return allGenuine ? kExitDone : kExitFailed;
}

}  // namespace loader::cli
