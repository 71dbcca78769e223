#include "loader/card/card_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "loader/card/card_discovery.h"

namespace loader::card {

const char* const kDeviceUnavailable = "Устройство недоступно";
const char* const kWriteProtected = "Карта защищена от записи";
const char* const kReadError = "Ошибка чтения файла";
const char* const kWriteError = "Ошибка записи в устройство";
const char* const kVerifyError = "Ошибка проверки: данные на карте отличаются от образа";
const char* const kWriteCancelled = "Запись прервана: карта записана не полностью";
const char* const kBadImageFile = "Файл неправильный";

namespace {

constexpr uint64_t kSector = 512;

// An image file: a regular file, opened without waiting on a FIFO or a
// device that someone passed instead.
int openImage(const std::string& path, uint64_t* size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *size = uint64_t(st.st_size);
    return fd;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads up to size bytes; fewer only at the end of the file. -1 on error.
ssize_t readFull(int fd, uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

std::string megabytes(uint64_t sectors) { return std::to_string(sectors >> 11); }

}  // namespace

uint64_t CheckImageFile(const std::string& path) {
    uint64_t size = 0;
    Fd image{openImage(path, &size)};
    if (image.fd < 0) return 0;
    uint8_t header[kSector];
    const ssize_t got = readFull(image.fd, header, sizeof header);
    if (got < 4 || std::memcmp(header, "TRVL", 4) != 0) return 0;
    return (size + kSector - 1) / kSector;
}

CardWriter::CardWriter(platform::BlockDevices& devices, platform::MessageBox& box, WriteObserver* observer)
    : devices_(devices), box_(box), observer_(observer ? observer : &noObserver_) {}

void CardWriter::error(const std::string& text) {
    box_.show(text, "Ошибка", platform::Buttons::Ok, platform::Icon::Error);
}

std::optional<platform::BlockDevice> CardWriter::PrepareCard(const std::optional<platform::BlockDevice>& card) {
    if (!card) {
        error(kDeviceUnavailable);
        return std::nullopt;
    }
    // The card is looked at afresh: another card may sit at the chosen
    // position by now, or the system may have mounted it meanwhile.
    std::optional<platform::BlockDevice> now;
    for (auto& d : devices_.list())
        if (d.name == card->name) now = std::move(d);
    if (!now || !SameCard(*card, *now) || !OfferedAsCard(*now)) {
        error(kDeviceUnavailable);
        return std::nullopt;
    }
    if (now->readOnly) {
        error(kWriteProtected);
        return std::nullopt;
    }
    if (const std::string withFiles = MountPointWithFiles(*now, devices_); !withFiles.empty()) {
        const int answer = box_.show("Устройство " + now->name + " содержит файлы на диске " + withFiles +
                                         ":\n Продолжить?",
                                     "Предупреждение", platform::Buttons::YesNo, platform::Icon::Warning);
        if (answer != platform::IDYES) return std::nullopt;
    }
    const uint64_t mb = SizeMiB(*now);
    if (mb < 100 || mb > 2048) {
        const int answer = box_.show("Нестандартный объем памяти: " + std::to_string(mb) + " Мб", "Предупреждение",
                                     platform::Buttons::OkCancel, platform::Icon::Warning);
        if (answer == platform::IDCANCEL) return std::nullopt;
    }
    return now;
}

std::unique_ptr<platform::DeviceFile> CardWriter::OpenCard(const platform::BlockDevice& card) {
    // A filesystem left mounted would later write its stale metadata over
    // the new image.
    for (const auto& m : card.mounts) {
        std::string reason;
        if (!devices_.unmount(m, &reason)) {
            error("Раздел /dev/" + m.device + " (" + m.mountPoint + ") не удалось отключить: " + reason +
                  ".\nЗакройте файлы и программы, открытые на карте, и повторите запись.");
            return nullptr;
        }
    }
    platform::OpenError why = platform::OpenError::None;
    std::string reason;
    auto disk = devices_.openForWriting(card, &why, &reason);
    if (!disk) {
        switch (why) {
        case platform::OpenError::ReadOnly:
            error(kWriteProtected);
            break;
        case platform::OpenError::NotPermitted:
            error("Нет прав на запись в устройство " + card.path +
                  ".\nДобавьте пользователя в группу disk или установите службу udisks2, "
                  "которая запросит пароль для записи на карту.");
            break;
        default:
            error(kDeviceUnavailable);
            break;
        }
        return nullptr;
    }
    // Checked once more with the card held: a card swapped while the
    // questions were open is not written.
    bool same = false;
    for (const auto& d : devices_.list())
        if (d.name == card.name) same = SameCard(card, d);
    if (!same) {
        error(kDeviceUnavailable);
        return nullptr;
    }
    return disk;
}

bool CardWriter::ImageFitsCard(const std::string& imagePath, const platform::BlockDevice& card) {
    uint64_t imageSize = 0;
    {
        Fd image{openImage(imagePath, &imageSize)};
        if (image.fd < 0) {
            error(kReadError);
            return false;
        }
    }
    const uint64_t imageSectors = (imageSize + kSector - 1) / kSector;
    if (imageSectors > card.sectors) {
        error("Образ (" + megabytes(imageSectors) + " Мб) больше карты (" + megabytes(card.sectors) + " Мб)");
        return false;
    }
    return true;
}

bool CardWriter::WriteImageToCard(const std::string& imagePath, const std::optional<platform::BlockDevice>& card) {
    const auto now = PrepareCard(card);
    if (!now) return false;
    if (!ImageFitsCard(imagePath, *now)) return false;
    auto disk = OpenCard(*now);
    if (!disk) return false;

    observer_->showBusyPanel(true);
    CopyResult result;
    observer_->runCopy([&] { result = CopyImageToDisk(imagePath, *disk); });
    disk->rereadPartitions();
    disk.reset();

    if (result.sectors != 0)
        box_.show("Готово", "", platform::Buttons::Ok, platform::Icon::Information);
    else
        error(result.error);
    observer_->setProgress(0);
    observer_->showBusyPanel(false);
    return true;
}

CopyResult CardWriter::CopyImageToDisk(const std::string& imagePath, platform::DeviceFile& disk) {
    CopyResult result;
    uint64_t size = 0;
    Fd image{openImage(imagePath, &size)};
    if (image.fd < 0) {
        result.error = kReadError;
        return result;
    }
    const uint64_t sectors = (size + kSector - 1) / kSector;
    const uint64_t chunks = (sectors + 31) / 32;
    observer_->setProgressMax(chunks);

    std::vector<uint8_t> buffer(kChunkBytes);
    uint64_t written = 0, synced = 0;
    int errorCode = 0;
    // Each flush runs beside the writes that follow it, and is waited for
    // before the next one starts: the card never lags more than two steps
    // behind, and the copy does not stand still while the card catches up.
    std::future<bool> flushing;
    const auto flushed = [&] {
        if (!flushing.valid()) return true;
        return flushing.get();
    };
    const auto fail = [&](const char* text) {
        flushed();
        result.error = text;
        return result;
    };
    for (uint64_t i = 0; i < chunks; ++i) {
        if (observer_->cancelRequested()) return fail(kWriteCancelled);
        const ssize_t got = readFull(image.fd, buffer.data(), buffer.size());
        if (got <= 0) return fail(kReadError);  // an error, or the file shrank under us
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
            synced = written;
        }
        if (i % kProgressEvery == 0) observer_->setProgress(i);
    }
    // "Готово" only for data that reached the card.
    if (!flushed() || !disk.sync(&errorCode)) {
        result.error = kWriteError;
        return result;
    }
    if (verify && !verifyCopy(image.fd, written, chunks, disk, &result)) return result;
    observer_->setProgress(chunks);
    result.sectors = sectors;
    return result;
}

bool CardWriter::verifyCopy(int image, uint64_t bytes, uint64_t chunks, platform::DeviceFile& disk,
                            CopyResult* result) {
    // The bar runs once more while the card is read back.
    observer_->setProgress(0);
    if (::lseek(image, 0, SEEK_SET) != 0) {
        result->error = kReadError;
        return false;
    }
    std::vector<uint8_t> expected(kVerifyBytes), actual(kVerifyBytes);
    int errorCode = 0;
    uint64_t lastShown = 0;
    for (uint64_t offset = 0; offset < bytes; offset += kVerifyBytes) {
        if (observer_->cancelRequested()) {
            result->error = "Проверка прервана: карта записана, но не проверена";
            return false;
        }
        const std::size_t n = std::size_t(std::min<uint64_t>(kVerifyBytes, bytes - offset));
        const ssize_t got = readFull(image, expected.data(), n);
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
            result->error = std::string(kVerifyError) + "\nпервое отличие в байте " +
                            std::to_string(offset + uint64_t(at - expected.begin()));
            return false;
        }
        const uint64_t chunk = (offset + n) / kChunkBytes;
        if (chunk - lastShown >= kProgressEvery && chunk < chunks) {
            observer_->setProgress(chunk);
            lastShown = chunk;
        }
    }
    return true;
}

}  // namespace loader::card
