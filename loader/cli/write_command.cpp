// sndload write: a card image file onto one or more memory cards at once,
// with the window's checks and questions, asked on the terminal.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QCoreApplication>
#include <memory>
#include <sstream>
#include <vector>

#include "loader/card/card_discovery.h"
#include "loader/card/card_writer.h"
#include "loader/card/write_log.h"
#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "loader/cli/terminal_progress.h"
#include "platform/devices/udisks_block_devices.h"
#include "platform/jobs/terminal_job_runner.h"
#include "platform/ui/console_message_box.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

namespace {

// The card a --device names: its kernel name, its device path, or any
// other path of its device node (a link in /dev/disk/by-id).
const platform::BlockDevice* cardNamed(const std::vector<platform::BlockDevice>& cards, const std::string& given,
                                       const std::string& sysroot) {
    for (const auto& c : cards)
        if (c.path == given || c.name == given) return &c;
    struct stat st {};
    if (given.empty() || given[0] != '/' || ::stat((sysroot + given).c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return nullptr;
    const std::string number = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    for (const auto& c : cards)
        if (c.devNumber == number) return &c;
    return nullptr;
}

// One card being written.
struct Job {
    std::string path;
    const platform::BlockDevice* card = nullptr;
    std::unique_ptr<platform::DeviceFile> disk;
    card::WriteObserver progress;
    card::CopyResult result;
    std::string failure;  // why the card was not written
    card::ProbeResult probe;
};

// "/dev/sdb запись 42% 1.2 MB/s  /dev/sdc проверка 10% ...  осталось 0:30":
// every card on one line, the time left that of the slowest.
void showLine(std::ostream& err, const std::vector<const platform::JobProgress*>& cards,
              const std::vector<std::string>& names, double imageBytes, double passes,
              std::chrono::steady_clock::time_point start) {
    std::ostringstream line;
    line << std::fixed;
    line.precision(1);
    double overall = 1;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& p = *cards[i];
        const uint64_t max = p.progressMax(), pos = std::min(p.progress(), max);
        const double f = max ? double(pos) / double(max) : 0;
        const double seconds = p.phaseSeconds();
        const bool verifying = p.phase() == int(card::WritePhase::Verify);
        overall = std::min(overall, ((verifying ? 1 : 0) + f) / passes);
        line << names[i] << (verifying ? " проверка " : " запись ") << int(f * 100) << "% "
             << (seconds > 0 ? f * imageBytes / seconds / 1e6 : 0) << " MB/s  ";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (overall > 0.01 && overall < 1) line << "осталось " << ClockText(seconds * (1 - overall) / overall);
    err << '\r' << line.str() << "\x1b[K" << std::flush;
}

}  // namespace

int RunWrite(const Args& args, Console& console) {
    ArgumentParser parser(
        "write",
        QT_TRANSLATE_NOOP("sndload", "Writes a card image file onto memory cards (those `sndload devices` lists), all\n"
        "at once, each read back and compared unless --no-verify. Only a whole card image\n"
        "is written. The questions the window asks before a card is overwritten are asked\n"
        "here; only a yes goes on. A card that holds the image already is left as it is."),
        {{{"device"}, QT_TRANSLATE_NOOP("sndload", "A card to write: its device path or name; give it once for each card."), "PATH",
          "--device needs a device path"},
         {{"yes"}, QT_TRANSLATE_NOOP("sndload", "Answers every question with yes.")},
         {{"no-verify"}, QT_TRANSLATE_NOOP("sndload", "Does not read the cards back.")},
         {{"log"}, QT_TRANSLATE_NOOP("sndload", "Appends a line for every card to the CSV file FILE: time, device, vendor, model,\n"
                   "serial, size, what the probe found, the image's name and SHA-256, the result."),
          "FILE", "--log needs a file"},
         {{"sysroot"}, QT_TRANSLATE_NOOP("sndload", "Reads sysfs, the mount table and the devices below DIR."), "DIR", "--sysroot needs a folder"}},
        {{"IMAGE.bix", QT_TRANSLATE_NOOP("sndload", "The image file."), "image"}});
    if (const auto done = parser.parse(args, console)) return *done;
    const auto paths = parser.values("device");
    const auto positional = parser.positional();
    if (paths.empty()) return BadUsage(console, "write", "no --device given");
    const std::string& image = positional.front();
    // The log is opened before any card is touched: a card written without
    // its line is what the log is there to prevent.
    card::WriteLog log;
    if (parser.isSet("log")) {
        std::string reason;
        if (!log.open(parser.value("log"), &reason)) {
            console.err << "Журнал записи: " << platform::EscapeControlChars(reason) << '\n';
            return kExitFailed;
        }
    }

    platform::ConsoleMessageBox box(console.err, console.in, parser.isSet("yes"));
    // The writer's texts name the card escaped already.
    box.escapedTexts = true;
    // A voice file or a broken image never reaches a card, and no card is
    // asked about for one.
    if (const std::string refusal = card::ImageFileRefusal(image); !refusal.empty()) {
        box.show(refusal, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return kExitFailed;
    }
    // udisks2 is asked on the system bus where the user may not open a card.
    const auto app = EnsureApplication(QtNeeds::Core);
    const std::string sysroot = parser.value("sysroot");
    platform::SystemBlockDevices devices(sysroot);
    const auto cards = card::DiscoverCards(devices);

    // Every card is asked about and opened first; then all are written at once.
    std::vector<std::unique_ptr<Job>> jobs;
    for (const std::string& p : paths) {
        auto job = std::make_unique<Job>();
        job->path = p;
        job->card = cardNamed(cards, job->path, sysroot);
        if (job->card) job->path = job->card->path;
        // The same card twice, however spelt, would be written by two copies
        // at once and reported failed: refused before anything happens.
        for (const auto& j : jobs)
            if (j->path == job->path) return BadUsage(console, "write", "Карта указана дважды: " + job->path);
        jobs.push_back(std::move(job));
    }
    // Ctrl+C, a closed terminal (SIGHUP) and a stop of the service running
    // the write (SIGTERM) all stop the copies the same way: what was written
    // is flushed and every card gets its result line.
    platform::TerminalJobRunner runner;
    for (auto& job : jobs) {
        if (!job->card) {
            job->failure = "не карта памяти (sndload devices показывает карты)";
            continue;
        }
        box.prefix = platform::EscapeControlChars(job->path) + ": ";
        card::CardWriter writer(devices, box, &job->progress);
        const auto now = writer.PrepareCard(image, *job->card);
        if (now) job->disk = writer.OpenCard(*now);
        // A counterfeit card is found before anything of the image is on it.
        if (job->disk && !writer.CheckCapacity(*now, *job->disk)) job->disk.reset();
        job->probe = writer.probe();
        if (writer.alreadyOnCard())
            job->failure = card::kSameImageOnCard;
        else if (!job->disk)
            job->failure = "не записано: " + writer.failure();
    }

    const bool verify = !parser.isSet("no-verify");
    // The copies show nothing and ask nothing: their results say it all.
    platform::ConsoleMessageBox quiet(console.err, platform::IDOK);
    std::vector<platform::TerminalJobRunner::Job> copies;
    std::vector<std::string> names;
    for (auto& job : jobs) {
        if (!job->disk) continue;
        names.push_back(platform::EscapeControlChars(job->path));
        copies.push_back({&job->progress, [&, j = job.get()] {
                              card::CardWriter writer(devices, quiet, &j->progress);
                              writer.verify = verify;
                              j->result = writer.CopyImageToDisk(image, *j->disk);
                          }});
    }
    if (console.showsProgress && !copies.empty()) {
        const double imageBytes = double(card::CheckImageFile(image) * 512);
        const auto start = std::chrono::steady_clock::now();
        runner.show = [&](const std::vector<const platform::JobProgress*>& shown) {
            showLine(console.err, shown, names, imageBytes, verify ? 2 : 1, start);
        };
    }
    runner.runAll(copies);
    if (console.showsProgress && !copies.empty()) console.err << '\n';

    const std::string imageSha256 = log.isOpen() ? card::ImageSha256(image) : std::string();
    bool allDone = true;
    for (auto& job : jobs) {
        if (job->disk) {
            job->disk->rereadPartitions();
            job->disk.reset();
        }
        const std::string outcome = !job->failure.empty() ? job->failure
                                    : job->result.sectors ? std::string("Готово")
                                                          : job->result.error;
        // A card that holds the image already needs nothing.
        const bool done = job->failure == card::kSameImageOnCard || (job->failure.empty() && job->result.sectors);
        if (!done) allDone = false;
        console.out << platform::EscapeControlChars(job->path) << ": " << platform::OneLineMessage(outcome) << '\n';
        if (log.isOpen()) {
            const auto entry = card::MakeWriteLogEntry(
                job->card, job->path, job->probe, image, imageSha256,
                card::WriteLogResult(done && job->failure.empty(), verify, outcome));
            std::string reason;
            if (!log.append(entry, &reason)) {
                console.err << "Журнал записи: " << platform::EscapeControlChars(reason) << '\n';
                allDone = false;
            }
        }
    }
    return allDone ? kExitDone : kExitFailed;
}

}  // namespace loader::cli
