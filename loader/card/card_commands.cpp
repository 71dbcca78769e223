#include "loader/card/card_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "loader/card/card_access.h"
#include "loader/card/card_discovery.h"
#include "loader/card/card_probe.h"
#include "loader/card/write_log.h"
#include "loader/image/pictures/screen_graphics.h"
#include "loader/table/figures.h"
#include "loader/table/settings.h"
#include "platform/files/text.h"
#include "platform/ui/console_output.h"

namespace loader::card {

bool MakePrivateFolder(const std::string& folder, std::string* reason) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *reason = std::strerror(errno);
        return false;
    }
    // Whatever is there now, it must be our own folder and nobody else's:
    // opened without following a link, checked on the open handle.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok) *reason = "папка принадлежит другому пользователю или доступна другим";
    return ok;
}

CardCommands::CardCommands(LoaderDocument& loader, platform::BlockDevices& devices, platform::MessageBox& box,
                           platform::FileDialogs& dialogs)
    : loader_(loader), devices_(devices), box_(box), dialogs_(dialogs), images_(loader, box, dialogs) {}

void CardCommands::InstallHooks() {
    loader_.hooks.CountPhysicalDrives = [this] { return CountPhysicalDrives(); };
    loader_.hooks.FillDeviceLists = [this](int count) { FillDeviceLists(count); };
}

int CardCommands::CountPhysicalDrives() {
    found_ = DiscoverCards(devices_);
    return int(found_.size());
}

void CardCommands::FillDeviceLists(int count) {
    auto& c = loader_.view;
    const int remembered = c.cardIndex;
    c.cardNames.clear();
    c.cardPaths.clear();
    listed_.clear();
    for (int i = 0; i < count && i < int(found_.size()); ++i) {
        c.cardNames.push_back(DevSelectText(found_[i]));
        c.cardPaths.push_back(found_[i].path);
        listed_.push_back(found_[i]);
    }
    // Kept by position, not by card: when cards come or go, the same
    // position may name another card. An empty list selects nothing, and
    // the write commands follow the list either way.
    c.cardIndex = remembered >= 0 && remembered < int(listed_.size()) ? remembered : -1;
    loader_.UpdateControls();
}

void CardCommands::RescanCards() { FillDeviceLists(CountPhysicalDrives()); }

void CardCommands::DevSelectDropDown() {
    RescanCards();
    loader_.UpdateControls();
}

std::optional<platform::BlockDevice> CardCommands::SelectedCard() const {
    const int i = loader_.view.cardIndex;
    if (i < 0 || i >= int(listed_.size())) return std::nullopt;
    return listed_[i];
}

void CardCommands::ReadCardGeometry() {
    if (const auto card = SelectedCard()) {
        // The card as it is now; one that is gone or has lost its media
        // leaves the figures as they were.
        for (const auto& d : devices_.list()) {
            if (d.name != card->name || !d.mediaPresent()) continue;
            const uint64_t sectors = std::min<uint64_t>(d.sectors, std::numeric_limits<uint32_t>::max());
            loader_.SetCardSectors(uint32_t(sectors));
        }
    }
    loader_.UpdateControls();
    loader_.ShowVolumes();
}

std::string CardCommands::TemporaryImagePath() {
    std::string folder = loader_.TempDir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += "sndload-" + std::to_string(::geteuid());
    std::string reason;
    if (!MakePrivateFolder(folder, &reason)) {
        box_.show("Ошибка создания файла образа: " + folder + ": " + reason, "Ошибка", platform::Buttons::Ok,
                  platform::Icon::Error);
        return {};
    }
    return folder + "/romsound.bix";
}

void CardCommands::writeTableToCard() {
    if (loader_.jobRunning()) return;
    if (!images_.CheckBeforeBuild(platform::Buttons::Ok)) return;
    const std::string path = TemporaryImagePath();
    if (path.empty()) return;
    // Built from the table: a failed read-back names the voice as the
    // table does.
    std::vector<std::string> names;
    for (const VoiceRow& row : loader_.table.voices()) names.push_back(image::VoiceDisplayName(row.fileName));
    if (images_.BuildCardImage(path)) WriteImageToCard(path, std::move(names));
}

void CardCommands::writeImageFile() {
    if (loader_.jobRunning()) return;
    LoadReadyImage();
}

void CardCommands::LoadReadyImage() {
    if (loader_.hooks.StopListening) loader_.hooks.StopListening();
    std::string image = std::exchange(loader_.ReadyImage, {});
    if (!image.empty()) {
        loader_.view.readyImageText.clear();
        loader_.changed(LoaderDocument::View);
    } else {
        platform::FileDialogOptions options;
        options.filter = "*.bin; *.bie;*.bix|*.bin; *.bie;*.bix";
        options.initialDir = "C:\\";
        const auto chosen = dialogs_.openFiles(options);
        if (!chosen || chosen->empty()) return;
        image = chosen->front();
    }
    // Checked again: the file may have changed since it was opened.
    if (const std::string refusal = ImageFileRefusal(image); !refusal.empty())
        box_.show(refusal, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
    else
        WriteImageToCard(image);
}

bool CardCommands::OfferReadyImage(const std::string& path) {
    if (loader_.jobRunning()) return false;
    if (const std::string refusal = ImageFileRefusal(path); !refusal.empty()) {
        box_.show(refusal, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(path, ec);
    loader_.ReadyImage = path;
    loader_.view.readyImageText = ReadyImageText(platform::ExtractFileName(path), ec ? 0 : bytes);
    loader_.changed(LoaderDocument::View);
    return true;
}

std::string ReadyImageText(const std::string& name, uint64_t bytes) {
    return "Образ " + name + " (" + SizeText(bytes) + ")";
}

bool CardCommands::WriteImageToCard(const std::string& imagePath, std::vector<std::string> voiceNames) {
    // The log is opened before the card is touched; one that cannot be is
    // told once, and the card is written all the same.
    WriteLog log;
    if (const WriteLogSetting setting = RememberedWriteLog(loader_.listModelsFile); setting.on) {
        std::string reason;
        if (!log.open(setting.path, &reason))
            box_.show("Журнал записи: " + platform::EscapeControlChars(reason) + "\nКарта будет записана без строки в журнале.",
                      "Предупреждение", platform::Buttons::Ok, platform::Icon::Warning);
    }
    const auto card = SelectedCard();
    CardWriter writer(devices_, box_, observer);
    writer.verify = verify;
    writer.voiceNames = std::move(voiceNames);
    bool attempted = false;
    {
        // Every command but Esc is held off while the card is written.
        LoaderDocument::RunningJob job(loader_, Job::CardWrite);
        attempted = writer.WriteImageToCard(imagePath, card);
    }
    // Every card gets its line, the failed ones and those the user said no
    // to included; the failure is what the user was told.
    if (log.isOpen() && (attempted || !writer.failure().empty())) {
        const bool written = attempted && writer.failure().empty();
        const std::string failure = attempted || writer.alreadyOnCard() ? writer.failure()
                                                                        : "не записано: " + writer.failure();
        const auto entry = MakeWriteLogEntry(card ? &*card : nullptr, card ? card->path : std::string(),
                                             writer.probe(), imagePath, ImageSha256(imagePath),
                                             WriteLogResult(written, verify, failure));
        std::string reason;
        if (!log.append(entry, &reason))
            box_.show("Журнал записи: " + platform::EscapeControlChars(reason), "Ошибка", platform::Buttons::Ok,
                      platform::Icon::Error);
    }
    return attempted;
}

std::string CardCommands::CheckSelectedCard() {
    if (loader_.jobRunning()) return {};
    const auto fail = [&](const std::string& text) {
        box_.show(text, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
        return std::string();
    };
    // Judged again as it is now, as before a write.
    CardAccess look = OpenCardForReading(devices_, SelectedCard(), false);
    if (!look.card) return fail(look.error);
    look.file.reset();
    const platform::BlockDevice card = *look.card;
    // The blocks under a mounted filesystem are not the probe's to touch.
    if (!card.mounts.empty())
        return fail("Карта смонтирована (" + MountPointsText(card, ", ") + "): проверка её не трогает");
    platform::OpenError error{};
    std::string reason;
    auto disk = devices_.openForWriting(card, &error, &reason);
    if (!disk) return fail(OpenErrorText(error, card, reason));
    if (disk->readOnly()) return fail(kWriteProtected);
    ProbeResult result;
    std::optional<LoaderDocument::RunningJob> job(std::in_place, loader_, Job::CardWrite);
    const auto probe = [&] {
        result = ProbeCardCapacity(*disk, card.sectors * 512, [this] {
            return observer ? observer->cancelRequested() : loader_.cancelToken().cancelled();
        });
    };
    if (observer) {
        observer->showBusyPanel(true);
        observer->runCopy([&] {
            observer->startPhase(int(WritePhase::Probe));
            observer->setProgressMax(1);
            probe();
        });
        observer->showBusyPanel(false);
    } else {
        probe();
    }
    disk.reset();
    job.reset();
    if (!result.ran) return fail(std::string(kDeviceUnavailable) + "\n" + result.error);
    const std::string verdict = platform::EscapeControlChars(card.name) + ": " + ProbeVerdict(result);
    box_.show(verdict, "Проверка карты", platform::Buttons::Ok,
              result.fake ? platform::Icon::Warning : platform::Icon::Information);
    return verdict;
}

}  // namespace loader::card
