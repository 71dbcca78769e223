#include "loader/card/card_writer.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <span>
#include <vector>

#include "loader/card/card_access.h"
#include "loader/card/card_discovery.h"
#include "loader/card/card_reader.h"
#include "loader/image/card_directory.h"
#include "loader/image/card_layout.h"
#include "loader/image/file_image_reader.h"
#include "platform/ui/console_output.h"

namespace loader::card {

const char* const kDeviceUnavailable = "Устройство недоступно";
const char* const kWriteProtected = "Карта защищена от записи";
const char* const kReadError = "Ошибка чтения файла";
const char* const kWriteError = "Ошибка записи в устройство";
const char* const kVerifyError = "Ошибка проверки: данные на карте отличаются от образа";
const char* const kWriteCancelled = "Запись прервана: карта записана не полностью";
const char* const kBadImageFile = "Файл неправильный";
const char* const kImageChanged = "Образ изменился во время записи";
const char* const kWriteDeclined = "запись отменена";
const char* const kNotCardImage = "Файл не является образом карты";
const char* const kEraseLine = "Всё, что есть на карте, будет стёрто.";
const char* const kSameImageOnCard = "На карте уже этот образ";
const char* const kCardChanged = "Карта сменилась — повторите запись";
const char* const kCardWrittenVerified = "Готово\nКарта записана и проверена — её можно извлечь";
const char* const kCardWritten = "Готово\nКарта записана — её можно извлечь";

namespace {

constexpr uint64_t kSector = 512;

}  // namespace

uint64_t CheckImageFile(const std::string& path) {
    // A regular file, opened without waiting on a FIFO or a device that
    // someone passed instead.
    const platform::InputFile image = platform::InputFile::Open(path);
    uint8_t header[kSector];
    const std::ptrdiff_t got = image.readUpTo(0, header, sizeof header);
    if (got < 0 || !image::HasImageMagic(std::span(header, std::size_t(got)))) return 0;
    return (image.size() + kSector - 1) / kSector;
}

std::string ImageFileRefusal(const std::string& path) {
    if (CheckImageFile(path) == 0) return kBadImageFile;
    // Read as `sndload inspect` reads it: a voice file carries the same mark,
    // and an image whose records run out of it or overlap is no use in the
    // device.
    const auto reader = image::FileImageReader::Open(path);
    if (!reader) return kBadImageFile;
    const image::CardDirectory directory = image::DecodeCardDirectory(*reader, image::ImageMedium::File);
    if (!directory.magicOk) return kBadImageFile;
    if (!directory.whole())
        return std::string(kNotCardImage) + ": " + image::DirectoryFaultText(directory.fault, image::ImageMedium::File);
    return {};
}

std::string ImagePartAt(const std::string& imagePath, uint64_t offset, const std::vector<std::string>& voiceNames) {
    using namespace image;
    const auto reader = FileImageReader::Open(imagePath);
    if (!reader) return "образ";
    const CardDirectory c = DecodeCardDirectory(*reader, ImageMedium::File);
    if (!c.whole()) return "образ";
    const bool screen = c.model == DeviceModel::TarvelB;
    const uint64_t block = offset / BlockSize;
    const auto voice = [&](uint32_t k) {
        std::string text = "голос " + std::to_string(k);
        if (k >= 1 && k <= voiceNames.size() && !voiceNames[k - 1].empty())
            text += " («" + platform::EscapeControlChars(voiceNames[k - 1]) + "»)";
        return text;
    };
    const auto sound = [](std::size_t s) { return s == 0 ? std::string("звук будильника") : "звук таймера"; };
    if (offset < kDirectoryEntryArea) {
        const uint64_t k = offset / kEntrySize;
        if (k == 0) return "заголовок каталога";
        if (k <= c.voiceCount) return "запись каталога: " + voice(uint32_t(k));
        if (screen && k <= c.entryCount) return "запись функции " + std::to_string(k - c.voiceCount);
        if (screen && k <= c.entryCount + 2) return "запись каталога: " + sound(k - c.entryCount - 1);
        return "каталог";
    }
    if (block < kDirectoryBlocks) return "каталог";
    if (screen && block >= kNameAreaStart && block < kNameAreaStart + 2ull * c.entryCount) {
        const uint64_t k = (block - kNameAreaStart) / 2 + 1;
        if (k <= c.voiceCount) return "картинка имени: " + voice(uint32_t(k));
        return "картинка имени функции " + std::to_string(k - c.voiceCount);
    }
    if (screen && block < kNameAreaStart + 2ull * c.entryCount) return "картинки устройства";
    const auto inRecord = [&](const CardRecord& r) {
        const uint64_t start = uint64_t(r.startBlock) * BlockSize;
        const uint64_t end = r.sampleBytes ? start + 4 + *r.sampleBytes : start + r.spanBlocks * BlockSize;
        return offset >= start && offset < end;
    };
    for (const CardRecord& r : c.voices)
        if (inRecord(r)) return voice(r.entry);
    for (std::size_t s = 0; s < c.sounds.size(); ++s)
        if (inRecord(c.sounds[s])) return sound(s);
    return "заполнение";
}

std::string ProgressFigures(uint64_t position, uint64_t max, double seconds) {
    if (max == 0) return {};
    const double done = double(std::min(position, max)) / double(max);
    std::string text = std::to_string(int(done * 100)) + "%";
    if (position == 0 || seconds < 0.2) return text;
    char figures[64];
    const double rate = double(position) * kChunkBytes / seconds / 1e6;
    const long left = long(seconds * (1 - done) / done + 0.5);
    // The tenths after a comma: the text is Russian whatever the locale.
    const long tenths = std::lround(rate * 10);
    std::snprintf(figures, sizeof figures, ", %ld,%ld МБ/с, осталось %ld:%02ld", tenths / 10, tenths % 10, left / 60,
                  left % 60);
    return text + figures;
}

CardWriter::CardWriter(platform::BlockDevices& devices, platform::MessageBox& box, WriteObserver* observer)
    : devices_(devices), box_(box), observer_(observer ? observer : &noObserver_) {}

void CardWriter::error(const std::string& text) {
    failure_ = text;
    box_.show(text, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
}

bool CardWriter::confirm(const std::string& question, const platform::BlockDevice& card, platform::Buttons buttons) {
    // The card's own line, so the user sees which device is meant, and what
    // a yes costs.
    const int answer = box_.confirmOverwrite(question + "\n" + CardLine(card) + "\n" + kEraseLine, "Предупреждение",
                                             buttons, platform::Icon::Warning);
    if (answer == platform::IDYES || answer == platform::IDOK) return true;
    failure_ = kWriteDeclined;
    return false;
}

bool CardWriter::Judged::sameAs(const Judged& other) const {
    if (readable != other.readable || start != other.start) return false;
    const auto& a = content;
    const auto& b = other.content;
    if (a.partitionTable != b.partitionTable || a.unreadable != b.unreadable ||
        a.filesystems.size() != b.filesystems.size())
        return false;
    for (std::size_t i = 0; i < a.filesystems.size(); ++i) {
        const auto& x = a.filesystems[i];
        const auto& y = b.filesystems[i];
        if (x.partition != y.partition || x.type != y.type || x.label != y.label) return false;
    }
    return true;
}

CardWriter::Judged CardWriter::judge(const platform::BlockDevice& card, platform::DeviceFile& file) {
    Judged judged;
    // The header and the directory tell one voice set from another; a card
    // without them is told by its filesystems and partition table. The raw
    // bytes of a filesystem are not compared: unmounting it rewrites them.
    uint8_t start[image::kDirectoryEntryArea];
    const std::size_t bytes = std::size_t(std::min<uint64_t>(sizeof start, card.sectors * kSector));
    int errorCode = 0;
    judged.readable = bytes >= kSector && file.readUncached(0, start, bytes, &errorCode);
    if (judged.readable && image::HasImageMagic(std::span(start, bytes))) {
        judged.start.assign(start, start + bytes);
        return judged;
    }
    // A card whose start cannot be read is probed all the same: what it
    // holds cannot be told, and then it is not written.
    judged.content = file.probeContent();
    return judged;
}

bool CardWriter::holdsImage(platform::DeviceFile& file) {
    platform::InputFile image = platform::InputFile::Open(imagePath_);
    if (!image) return false;
    const uint64_t bytes = (image.size() + kSector - 1) / kSector * kSector;
    std::vector<uint8_t> expected(kVerifyBytes), actual(kVerifyBytes);
    int errorCode = 0;
    // The first difference ends it: another voice set differs in its
    // directory already.
    for (uint64_t offset = 0; offset < bytes; offset += kVerifyBytes) {
        // Esc: not known to be the same, so the question comes.
        if (observer_->cancelRequested()) return false;
        const std::size_t n = std::size_t(std::min<uint64_t>(kVerifyBytes, bytes - offset));
        const std::ptrdiff_t got = image.readUpTo(offset, expected.data(), n);
        if (got < 0) return false;
        // What the copy would write past the file's end.
        std::fill(expected.begin() + got, expected.begin() + n, 0xFF);
        if (!file.readUncached(offset, actual.data(), n, &errorCode)) return false;
        if (std::memcmp(expected.data(), actual.data(), n) != 0) return false;
    }
    return bytes > 0 && image.unchangedSinceOpen();
}

bool CardWriter::askAboutContent(const platform::BlockDevice& card, platform::DeviceFile& file, const Judged& judged) {
    const std::string device = "Устройство " + platform::EscapeControlChars(card.name) + " содержит ";
    if (!judged.start.empty()) {
        // A voice set: the same one is left as it is, another one is asked
        // about. Telling them apart reads the card as far as the image
        // reaches, where the copy runs (the window keeps painting).
        bool same = false;
        observer_->runCopy([&] { same = holdsImage(file); });
        if (same) {
            failure_ = kSameImageOnCard;
            box_.show(kSameImageOnCard, "", platform::Buttons::Ok, platform::Icon::Information);
            return false;
        }
        const CardImageSource source(file, card.sectors * kSector);
        const image::CardDirectory read = image::DecodeCardDirectory(source, image::ImageMedium::Card);
        // An image without voices holds nothing of the user's.
        if (read.whole() && read.voiceCount == 0) return true;
        if (read.whole())
            return confirm(device + "голоса: " + std::to_string(read.voiceCount) + ", " +
                               image::ModelName(*read.model) + "\n Продолжить?",
                           card, platform::Buttons::YesNo);
        return confirm(device + "повреждённый образ карты (" +
                           platform::EscapeControlChars(image::DirectoryFaultText(read.fault, image::ImageMedium::Card)) +
                           ")\n Продолжить?",
                       card, platform::Buttons::YesNo);
    }
    const platform::DeviceContent& content = judged.content;
    if (content.unreadable) {
        error(std::string(kDeviceUnavailable) + "\nначало карты не читается");
        return false;
    }
    const auto mounted = [&](const std::string& name) {
        for (const auto& m : card.mounts)
            if (m.device == name) return true;
        return false;
    };
    // What a mounted filesystem holds was asked about by its mount point.
    std::vector<std::string> found;
    for (const auto& fs : content.filesystems) {
        const std::string where = fs.partition == 0 ? card.name : PartitionName(card.name, fs.partition);
        if (mounted(where)) continue;
        std::string text = "файловую систему " + platform::EscapeControlChars(fs.type);
        if (!fs.label.empty()) text += " «" + platform::EscapeControlChars(fs.label) + "»";
        if (fs.partition != 0) text += " на разделе " + platform::EscapeControlChars(where);
        found.push_back(text);
    }
    if (found.empty() && content.partitionTable && content.filesystems.empty()) found.push_back("таблицу разделов");
    if (found.empty()) return true;
    std::string question = device + found.front();
    if (found.size() > 1) question += " и ещё " + std::to_string(found.size() - 1);
    return confirm(question + "\n Продолжить?", card, platform::Buttons::YesNo);
}

std::optional<platform::BlockDevice> CardWriter::PrepareCard(const std::string& imagePath,
                                                             const std::optional<platform::BlockDevice>& card) {
    failure_.clear();
    imagePath_ = imagePath;
    judged_.reset();
    contentUnseen_ = false;
    // Only a whole card image reaches a card, whatever the card holds.
    if (const std::string refusal = ImageFileRefusal(imagePath); !refusal.empty()) {
        error(refusal);
        return std::nullopt;
    }
    // Nothing is asked before the card is known to be the one judged and
    // writable, and the image to fit on it.
    CardAccess look = OpenCardForReading(devices_, card, false);
    if (!look.card) {
        error(look.error);
        return std::nullopt;
    }
    const platform::BlockDevice& now = *look.card;
    if (now.readOnly || (look.file && look.file->readOnly())) {
        error(kWriteProtected);
        return std::nullopt;
    }
    if (!ImageFitsCard(imagePath, now)) return std::nullopt;

    if (look.file) judged_ = judge(now, *look.file);
    if (const std::string withFiles = MountPointWithFiles(now, devices_); !withFiles.empty()) {
        if (!confirm("Устройство " + platform::EscapeControlChars(now.name) + " содержит файлы на диске " +
                         platform::EscapeControlChars(withFiles) + ":\n Продолжить?",
                     now, platform::Buttons::YesNo))
            return std::nullopt;
    } else if (look.file) {
        if (!askAboutContent(now, *look.file, *judged_)) return std::nullopt;
    } else {
        contentUnseen_ = true;
    }
    const uint64_t mb = SizeMiB(now);
    if ((mb < 100 || mb > 2048) &&
        !confirm("Нестандартный объем памяти: " + std::to_string(mb) + " Мб", now, platform::Buttons::OkCancel))
        return std::nullopt;
    return now;
}

std::unique_ptr<platform::DeviceFile> CardWriter::OpenCard(const platform::BlockDevice& card) {
    CardAccess held = OpenCardForWriting(devices_, card);
    if (!held.file) {
        error(held.error);
        return nullptr;
    }
    if (held.file->readOnly()) {
        error(kWriteProtected);
        return nullptr;
    }
    if (contentUnseen_) {
        if (!askAboutContent(card, *held.file, judge(card, *held.file))) return nullptr;
    } else if (judged_ && !judge(card, *held.file).sameAs(*judged_)) {
        // Another card in the same reader, or one written meanwhile: the
        // answers were about something else.
        error(kCardChanged);
        return nullptr;
    }
    return std::move(held.file);
}

bool CardWriter::CheckCapacity(const platform::BlockDevice& card, platform::DeviceFile& disk) {
    probe_ = ProbeResult{};
    probe_.reportedBytes = probe_.holdsBytes = card.sectors * kSector;
    // A file standing in for a card holds what it holds.
    if (!disk.isBlockDevice()) {
        probe_.ran = true;
        return true;
    }
    const uint64_t imageBytes = CheckImageFile(imagePath_) * kSector;
    observer_->runCopy([&] {
        observer_->startPhase(int(WritePhase::Probe));
        observer_->setProgressMax(1);
        probe_ = ProbeCardCapacity(disk, card.sectors * kSector, [this] { return observer_->cancelRequested(); });
    });
    if (!probe_.ran) {
        if (observer_->cancelRequested()) {
            failure_ = kWriteDeclined;
            return false;
        }
        error(std::string(kWriteError) + "\n" + probe_.error);
        return false;
    }
    if (!probe_.fake) return true;
    if (imageBytes > probe_.holdsBytes) {
        error(FakeCardText(probe_));
        return false;
    }
    // The voices play from the part that holds.
    return confirm(FakeCardText(probe_) + "\n Продолжить?", card, platform::Buttons::YesNo);
}

bool CardWriter::ImageFitsCard(const std::string& imagePath, const platform::BlockDevice& card) {
    uint64_t imageSize = 0;
    {
        const platform::InputFile image = platform::InputFile::Open(imagePath);
        if (!image) {
            error(kReadError);
            return false;
        }
        imageSize = image.size();
    }
    const uint64_t imageSectors = (imageSize + kSector - 1) / kSector;
    if (imageSectors > card.sectors) {
        // The image rounded up, the card down: never "1 Мб larger than 1 Мб".
        error("Образ (" + std::to_string((imageSize + (1 << 20) - 1) >> 20) + " Мб) больше карты (" +
              std::to_string(SizeMiB(card)) + " Мб)");
        return false;
    }
    return true;
}

bool CardWriter::WriteImageToCard(const std::string& imagePath, const std::optional<platform::BlockDevice>& card) {
    const auto now = PrepareCard(imagePath, card);
    if (!now) return false;
    auto disk = OpenCard(*now);
    if (!disk) return false;

    observer_->showBusyPanel(true);
    const bool holds = CheckCapacity(*now, *disk);
    if (!holds) {
        observer_->showBusyPanel(false);
        return false;
    }
    CopyResult result;
    observer_->runCopy([&] { result = CopyImageToDisk(imagePath, *disk); });
    disk->rereadPartitions();
    disk.reset();

    if (result.sectors != 0)
        box_.show(verify ? kCardWrittenVerified : kCardWritten, "", platform::Buttons::Ok, platform::Icon::Information);
    else
        error(result.error);
    observer_->setProgress(0);
    observer_->showBusyPanel(false);
    return true;
}

CopyResult CardWriter::CopyImageToDisk(const std::string& imagePath, platform::DeviceFile& disk,
                                       platform::JobProgress* progress) {
    platform::JobProgress& bar = progress ? *progress : *observer_;
    imagePath_ = imagePath;
    CopyResult result;
    platform::InputFile image = platform::InputFile::Open(imagePath);
    if (!image) {
        result.error = kReadError;
        return result;
    }
    const uint64_t size = image.size();
    const uint64_t sectors = (size + kSector - 1) / kSector;
    const uint64_t chunks = (sectors + 31) / 32;
    if (chunks == 0) {
        result.error = kBadImageFile;  // emptied since it was chosen
        return result;
    }
    bar.startPhase(int(WritePhase::Copy));
    bar.setProgressMax(chunks);

    std::vector<uint8_t> buffer(kChunkBytes);
    uint64_t written = 0, synced = 0;
    // The bar counts what the card has acknowledged, not what the system
    // took into its cache: the bytes before the last flush that ended.
    uint64_t acknowledged = 0, shown = UINT64_MAX;
    int errorCode = 0;
    // Each flush runs beside the writes that follow it, and is waited for
    // before the next one starts: the card never lags more than two steps
    // behind, and the copy does not stand still while the card catches up.
    std::future<bool> flushing;
    uint64_t flushingUpTo = 0;
    const auto flushed = [&] {
        if (!flushing.valid()) return true;
        const bool ok = flushing.get();
        if (ok) acknowledged = flushingUpTo;
        return ok;
    };
    const auto showAcknowledged = [&] {
        if (flushing.valid() && flushing.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
            !flushed())
            return false;
        const uint64_t chunk = acknowledged / kChunkBytes;
        if (chunk != shown) bar.setProgress(shown = chunk);
        return true;
    };
    const auto fail = [&](const char* text) {
        flushed();
        result.error = text;
        return result;
    };
    for (uint64_t i = 0; i < chunks; ++i) {
        if (bar.cancelRequested()) return fail(kWriteCancelled);
        const std::ptrdiff_t got = image.read(buffer.data(), buffer.size());
        if (got <= 0) return fail(got == 0 ? kImageChanged : kReadError);  // the file shrank under us
        // The file was checked when the user chose it; what is written now
        // must still be an image.
        if (i == 0 && !image::HasImageMagic(std::span(buffer.data(), std::size_t(got)))) return fail(kBadImageFile);
        std::size_t bytes = std::size_t(got);
        if (bytes % kSector != 0) {
            const std::size_t whole = (bytes + kSector - 1) / kSector * kSector;
            std::fill(buffer.begin() + bytes, buffer.begin() + whole, 0xFF);
            bytes = whole;
        }
        if (!disk.write(buffer.data(), bytes, &errorCode)) return fail(kWriteError);
        written += bytes;
        if (written - synced >= kSyncEveryBytes) {
            if (!flushed()) return fail(kWriteError);
            flushing = std::async(std::launch::async, [&disk] {
                int e = 0;
                return disk.sync(&e);
            });
            synced = flushingUpTo = written;
        }
        if (i % kProgressEvery == 0 && !showAcknowledged()) return fail(kWriteError);
    }
    // "Готово" only for data that reached the card.
    if (!flushed() || !disk.sync(&errorCode)) {
        result.error = kWriteError;
        return result;
    }
    // All of it is on the card: the copy's run of the bar is full.
    if (verify) bar.setProgress(chunks);
    if (verify && !verifyCopy(image, written, chunks, disk, bar, &result)) return result;
    // Another program that wrote into the image meanwhile left a card that
    // matches neither the old image nor the new one.
    if (!image.unchangedSinceOpen()) {
        result.error = kImageChanged;
        return result;
    }
    bar.setProgress(chunks);
    result.sectors = sectors;
    return result;
}

bool CardWriter::verifyCopy(const platform::InputFile& image, uint64_t bytes, uint64_t chunks,
                            platform::DeviceFile& disk, platform::JobProgress& bar, CopyResult* result) {
    // The bar runs once more while the card is read back, from the card
    // itself: nothing of the copy is left in the system's cache.
    disk.dropCache();
    bar.startPhase(int(WritePhase::Verify));
    bar.setProgress(0);
    std::vector<uint8_t> expected(kVerifyBytes), actual(kVerifyBytes);
    int errorCode = 0;
    uint64_t lastShown = 0;
    for (uint64_t offset = 0; offset < bytes; offset += kVerifyBytes) {
        if (bar.cancelRequested()) {
            result->error = "Проверка прервана: карта записана, но не проверена";
            return false;
        }
        const std::size_t n = std::size_t(std::min<uint64_t>(kVerifyBytes, bytes - offset));
        const std::ptrdiff_t got = image.readUpTo(offset, expected.data(), n);
        if (got < 0) {
            result->error = kReadError;
            return false;
        }
        std::fill(expected.begin() + got, expected.begin() + n, 0xFF);
        if (!disk.readUncached(offset, actual.data(), n, &errorCode)) {
            result->error = std::string(kVerifyError) + "\nкарта не читается с байта " + std::to_string(offset);
            return false;
        }
        if (std::memcmp(expected.data(), actual.data(), n) != 0) {
            const auto at = std::mismatch(expected.begin(), expected.begin() + n, actual.begin()).first;
            const uint64_t where = offset + uint64_t(at - expected.begin());
            result->error = "Проверка не прошла: " + ImagePartAt(imagePath_, where, voiceNames) +
                            " на карте отличается, смещение " + std::to_string(where >> 20) + " Мбайт";
            return false;
        }
        const uint64_t chunk = (offset + n) / kChunkBytes;
        if (chunk - lastShown >= kProgressEvery && chunk < chunks) {
            bar.setProgress(chunk);
            lastShown = chunk;
        }
    }
    return true;
}

}  // namespace loader::card
