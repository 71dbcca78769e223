/*
 * Runs the terminal commands `devices` and `write`. `devices` prints one tab-separated line per
 * discovered card. `write` matches each --device to a discovered card, asks its questions and
 * opens every card one after another on the calling thread, then copies the image to all opened
 * cards at once, one thread per card. Each thread reports through its own CardProgress, whose
 * atomics a progress loop on the calling thread reads. SIGINT, SIGTERM and SIGHUP set a shared
 * flag that every copy sees as a cancel request. One result line per card follows on out.
 */
#include "loader/card/card_cli.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "loader/card/card_discovery.h"
#include "loader/card/card_writer.h"
#include "platform/console_output.h"
#include "platform/udisks_block_devices.h"

namespace loader::card {

namespace {

// Exit statuses: 0 when everything asked for was done, 1 when any card was not written or the
// image was refused, 2 for bad usage.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: sndload devices [--sysroot DIR]\n"
    "       sndload write --device PATH [--device PATH]... IMAGE.bix [--yes] [--no-verify] [--sysroot DIR]\n";

// Callers return its result directly, so every usage error exits with status 2 after the usage
// text.
int usage(std::ostream& err, const std::string& problem) {
    err << "sndload: " << problem << '\n' << kUsage;
    return kExitUsage;
}

// Asking udisks2 on the system bus needs an application object; the command
// line has none of its own.
std::unique_ptr<QCoreApplication> ensureApplication() {
    // When an application already exists this returns nullptr, leaving it in place. argc and argv
    // are static because QCoreApplication keeps referring to them for its whole life.
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char name[] = "sndload";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Message boxes on the terminal: each one a line, prefixed with the card it
// is about; questions read their answer from the terminal unless --yes
// answers them.
class TerminalMessageBox : public platform::MessageBox {
public:
    TerminalMessageBox(std::ostream& err, std::istream& in, bool yes) : err_(err), in_(in), yes_(yes) {}
    std::string prefix;

    // Every question is asked with "[y/N]": anything but a yes keeps the card.
    int confirmOverwrite(const std::string& text, const std::string& caption, platform::Buttons buttons,
                         platform::Icon icon) override {
        return show(text, caption, buttons, icon);
    }
    // With Ok buttons the message is one line and the answer is always IDOK. With --yes, "y" is
    // printed as if typed. Otherwise a line is read: end of input counts as a no and still ends
    // the line. The accepted answers are y, Y, yes, д, Д and да. YesNo questions answer IDYES or
    // IDNO; other button sets answer IDOK or IDCANCEL.
    int show(const std::string& text, const std::string& caption, platform::Buttons buttons,
             platform::Icon) override {
        err_ << prefix << (caption.empty() ? "" : caption + ": ") << platform::OneLineMessage(text);
        if (buttons == platform::Buttons::Ok) {
            err_ << '\n';
            return platform::IDOK;
        }
        const bool yesNo = buttons == platform::Buttons::YesNo;
        if (yes_) {
            err_ << " [y/N] y\n";
            return yesNo ? platform::IDYES : platform::IDOK;
        }
        err_ << " [y/N] " << std::flush;
        std::string answer;
        const bool got = bool(std::getline(in_, answer));
        if (!got) err_ << '\n';
        const bool agreed = got && (answer == "y" || answer == "Y" || answer == "yes" || answer == "д" ||
                                    answer == "Д" || answer == "да");
        if (agreed) return yesNo ? platform::IDYES : platform::IDOK;
        return yesNo ? platform::IDNO : platform::IDCANCEL;
    }

private:
    std::ostream& err_;
    std::istream& in_;
    bool yes_;
};

// Set by the signal handler and read by every copy thread through cancelRequested. Each
// StopSignals clears it, so an earlier run's signal does not cancel a new one.
std::atomic<bool> interrupted{false};

// Ctrl+C, a closed terminal (SIGHUP) and a stop of the service running the
// write (SIGTERM) all stop the copy the same way: what was written is
// flushed and every card gets its result line.
class StopSignals {
public:
    StopSignals() {
        interrupted = false;
        struct sigaction action {};
        action.sa_handler = [](int) { interrupted = true; };
        ::sigemptyset(&action.sa_mask);
        // The previous handlers are saved here and put back by the destructor, so the signals act
        // as before once the write command returns.
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[std::size(kSignals)] {};
};

// The progress of one card, written by its copy thread, read by the
// terminal's.
class CardProgress : public WriteObserver {
public:
    // Written by the card's copy thread and read every 250 ms by the progress loop; position may
    // briefly exceed max, and the reader clamps it.
    std::atomic<uint64_t> max{0}, position{0};
    std::atomic<bool> done{false};
    // The bar runs twice when the card is read back: 0 the copy, 1 the check.
    std::atomic<int> phase{0};
    std::atomic<int64_t> phaseStartMs{nowMs()};
    // Restarting position and start time makes the verify pass count its percentage and speed from
    // zero, not from where the copy ended.
    void startPhase(WritePhase p) override {
        position = 0;
        phaseStartMs = nowMs();
        phase = p == WritePhase::Verify ? 1 : 0;
    }
    void setProgressMax(uint64_t m) override { max = m; }
    void setProgress(uint64_t p) override { position = p; }
    bool cancelRequested() override { return interrupted.load(); }
    static int64_t nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// False when the command is done already: bad usage (2), or --help (0, the
// usage on out).
bool parse(QCommandLineParser& parser, const QStringList& arguments, std::ostream& out,
           std::ostream& err, int* status) {
    // Lets "-help" and "-device" mean the same as their double-dash forms. The program name is put
    // first because the parser takes the first element as the application name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    parser.addOption(help);
    if (!parser.parse(QStringList{QStringLiteral("sndload")} + arguments)) {
        *status = usage(err, parser.errorText().toStdString());
        return false;
    }
    if (parser.isSet(help)) {
        out << kUsage;
        out.flush();
        *status = kExitDone;
        return false;
    }
    return true;
}

std::string joinMounts(const platform::BlockDevice& d) {
    const std::string text = MountPointsText(d, ",");
    return text.empty() ? "-" : text;
}

// The card a --device names: its kernel name, its device path, or any
// other path of its device node (a link in /dev/disk/by-id).
const platform::BlockDevice* cardNamed(const std::vector<platform::BlockDevice>& cards, const std::string& given,
                                       const std::string& sysroot) {
    // First a match on device path or kernel name. Otherwise the given path, looked up under
    // sysroot, must be an absolute path to a block device, and its major:minor number is matched
    // against devNumber. Example: a by-id link resolving to node 8:16 names the card whose
    // devNumber is "8:16".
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

std::string clock(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

int RunDevicesCommand(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("sysroot"), QString(), QStringLiteral("DIR")});
    int status = kExitDone;
    if (!parse(parser, arguments, out, err, &status)) return status;
    if (!parser.positionalArguments().isEmpty())
        return usage(err, "unexpected argument " + parser.positionalArguments().first().toStdString());
    // The listing is read from sysfs under sysroot. Devices not offered as cards are named on err,
    // so out holds only cards.
    platform::SysfsBlockDevices devices(parser.value(QStringLiteral("sysroot")).toStdString());
    std::vector<std::string> notJudged;
    for (const auto& d : DiscoverCards(devices, &notJudged)) {
        std::string product = d.vendor;
        // Vendor and model are joined by a space only when both are present; a device with neither
        // shows "-".
        if (!d.model.empty()) product += (product.empty() ? "" : " ") + d.model;
        // One card a line, one field a column, whatever the device calls itself.
        out << platform::EscapeControlChars(d.name) << '\t' << platform::EscapeControlChars(d.path) << '\t'
            << SizeMiB(d) << " Мбайт\t" << (product.empty() ? "-" : platform::EscapeControlChars(product)) << '\t'
            << joinMounts(d) << '\n';
    }
    for (const auto& line : notJudged) err << "sndload devices: не предлагается " << line << '\n';
    return kExitDone;
}

int RunWriteCommand(const QStringList& arguments, std::ostream& out, std::ostream& err, std::istream& in,
                    bool showProgress) {
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("sysroot"), QString(), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("device"), QString(), QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("yes"), QString()});
    parser.addOption({QStringLiteral("no-verify"), QString()});
    int status = kExitDone;
    if (!parse(parser, arguments, out, err, &status)) return status;
    const QStringList paths = parser.values(QStringLiteral("device"));
    const QStringList positional = parser.positionalArguments();
    // The checks run in this order, so a command missing both --device and an image reports only
    // the missing device.
    if (paths.isEmpty()) return usage(err, "no --device given");
    if (positional.isEmpty()) return usage(err, "no image given");
    if (positional.size() > 1) return usage(err, "more than one image given");
    const std::string image = positional.first().toStdString();

    TerminalMessageBox box(err, in, parser.isSet(QStringLiteral("yes")));
    // A result of 0 refuses the image before any device is looked at or any question is asked. The
    // same result times 512 is used later as the image size in bytes.
    if (CheckImageFile(image) == 0) {
        box.show(kBadImageFile, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return kExitFailed;
    }
    // Held until the command returns, so udisks2 can be reached through every prepare, open and
    // copy.
    auto app = ensureApplication();
    const std::string sysroot = parser.value(QStringLiteral("sysroot")).toStdString();
    platform::SystemBlockDevices devices(sysroot);
    const auto cards = DiscoverCards(devices);

    // Every card is asked about and opened first; then all are written at once.
    struct Job {
        std::string path;
        const platform::BlockDevice* card = nullptr;
        std::unique_ptr<platform::DeviceFile> disk;
        CardProgress progress;
        CopyResult result;
        std::string failure;  // why the card was not written
    };
    std::vector<std::unique_ptr<Job>> jobs;
    for (const QString& p : paths) {
        auto job = std::make_unique<Job>();
        job->path = p.toStdString();
        job->card = cardNamed(cards, job->path, sysroot);
        // The card's own device path replaces whatever spelling was given, so a by-id link and
        // /dev/sdb compare equal below. A path that names no card is kept as typed.
        if (job->card) job->path = job->card->path;
        // The same card twice, however spelt, would be written by two copies
        // at once and reported failed: refused before anything happens.
        for (const auto& j : jobs)
            if (j->path == job->path) return usage(err, "Карта указана дважды: " + platform::EscapeControlChars(job->path));
        jobs.push_back(std::move(job));
    }
    // From here until return, the three signals only set the flag instead of ending the process.
    StopSignals stopSignals;
    for (auto& job : jobs) {
        if (!job->card) {
            job->failure = "не карта памяти (sndload devices показывает карты)";
            continue;
        }
        // Preparing and opening run one card at a time, with questions prefixed by the card's
        // path; a card refused here is skipped by the copy threads.
        box.prefix = platform::EscapeControlChars(job->path) + ": ";
        CardWriter writer(devices, box, &job->progress);
        const auto now = writer.PrepareCard(image, *job->card);
        if (now) job->disk = writer.OpenCard(*now);
        if (!job->disk) job->failure = "не записано: " + writer.failure();
    }

    const bool verify = !parser.isSet(QStringLiteral("no-verify"));
    std::vector<std::thread> threads;
    for (auto& job : jobs) {
        if (!job->disk) continue;
        // Each thread has its own CardWriter with a box that answers yes, so no question waits on
        // the terminal while the copies run. The Job pointer stays valid because jobs is not
        // changed again until after the join.
        threads.emplace_back([&, j = job.get()] {
            TerminalMessageBox quiet(err, in, true);
            CardWriter writer(devices, quiet, &j->progress);
            writer.verify = verify;
            j->result = writer.CopyImageToDisk(image, *j->disk);
            j->progress.done = true;
        });
    }
    // Used for the speed shown: the finished fraction of the image over the phase's seconds.
    // Example: half of a 100 MB image in 10 s shows 5.0 MB/s.
    const double imageBytes = double(CheckImageFile(image) * 512);
    const double passes = verify ? 2 : 1;
    const auto start = std::chrono::steady_clock::now();
    bool anyRunning = !threads.empty();
    // Drawn only when showProgress is set, which RunCardCli sets when stderr is a terminal. The
    // loop ends after a pass in which every card reported done.
    while (showProgress && anyRunning) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        anyRunning = false;
        std::ostringstream line;
        line << std::fixed;
        line.precision(1);
        double overall = 1;
        for (auto& job : jobs) {
            if (!job->disk) continue;
            const auto& p = job->progress;
            anyRunning = anyRunning || !p.done;
            const uint64_t max = p.max, pos = std::min<uint64_t>(p.position, p.max);
            const double f = max ? double(pos) / double(max) : 0;
            const double seconds = double(CardProgress::nowMs() - p.phaseStartMs) / 1000;
            // The slowest card sets the overall fraction, with each pass worth one share. Example:
            // with verify on, a card halfway through its check gives (1 + 0.5) / 2 = 0.75; after
            // 60 s the time left is 60 × 0.25 / 0.75 = 20 s, shown as "0:20".
            overall = std::min(overall, (p.phase + f) / passes);
            line << platform::EscapeControlChars(job->path) << (p.phase ? " проверка " : " запись ") << int(f * 100)
                 << "% " << (seconds > 0 ? f * imageBytes / seconds / 1e6 : 0) << " MB/s  ";
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (overall > 0.01 && overall < 1) line << "осталось " << clock(seconds * (1 - overall) / overall);
        // The carriage return redraws the same line, and the escape clears what a longer earlier
        // line left beyond it.
        err << '\r' << line.str() << "\x1b[K" << std::flush;
    }
    for (auto& t : threads) t.join();
    if (showProgress && !threads.empty()) err << '\n';

    bool allDone = true;
    for (auto& job : jobs) {
        if (job->disk) {
            // After the copy the kernel is asked to reread the card's partitions, and the device
            // is closed before any result line is printed.
            job->disk->rereadPartitions();
            job->disk.reset();
        }
        // A failure from before the copy wins. Otherwise any written sectors count as done, and
        // zero sectors shows the copy's own error. Either failure makes the exit status 1.
        std::string outcome = !job->failure.empty() ? job->failure
                              : job->result.sectors ? std::string("Готово")
                                                    : job->result.error;
        if (job->failure.empty() && job->result.sectors == 0) allDone = false;
        if (!job->failure.empty()) allDone = false;
        out << platform::EscapeControlChars(job->path) << ": " << platform::OneLineMessage(outcome) << '\n';
    }
    return allDone ? kExitDone : kExitFailed;
}

// Returns -1 when argv[1] is neither `devices` nor `write`, or is missing; any other result is an
// exit status. Arguments after the subcommand are decoded from the local 8-bit encoding.
int RunCardCli(int argc, char** argv) {
    if (argc < 2) return -1;
    QStringList arguments;
    for (int i = 2; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (std::strcmp(argv[1], "devices") == 0) return RunDevicesCommand(arguments, std::cout, std::cerr);
    if (std::strcmp(argv[1], "write") == 0)
        return RunWriteCommand(arguments, std::cout, std::cerr, std::cin, ::isatty(2) == 1);
    return -1;
}

}  // namespace loader::card
