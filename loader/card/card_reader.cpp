#include "loader/card/card_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "loader/card/card_access.h"
#include "loader/card/card_discovery.h"
#include "loader/card/card_writer.h"
#include "loader/image/voice_extraction.h"
#include "platform/files/atomic_file.h"
#include "platform/ui/console_output.h"

namespace loader::card {

const char* const kReadCancelled = "Чтение прервано";
const char* const kCardReadError = "Ошибка чтения карты";

namespace {

// Reads go to the card in steps of this size, into a buffer aligned for
// reads past the cache.
constexpr std::size_t kReadChunk = 4 << 20;
constexpr std::size_t kReadAlign = 4096;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

bool CardImageSource::read(uint64_t offset, void* out, std::size_t size) const {
    if (offset > bytes_ || size > bytes_ - offset) return false;
    int error = 0;
    return size == 0 || disk_->readUncached(offset, out, size, &error);
}

std::unique_ptr<CardImageSource> CardReader::OpenCard(const platform::BlockDevice& card, std::string* error) {
    // Judged afresh, as before a write: another card may sit in the reader by
    // now, or the device may no longer be one the loader offers.
    std::optional<platform::BlockDevice> now;
    for (auto& d : devices_.list())
        if (d.name == card.name) now = std::move(d);
    if (!now || !SameCard(card, *now) || !OfferedAsCard(*now)) {
        *error = kDeviceUnavailable;
        return nullptr;
    }
    platform::OpenError why = platform::OpenError::None;
    std::string reason;
    // The user asked for this card to be read: udisks2 may ask for a password.
    auto disk = devices_.openForReading(*now, /*mayAsk=*/true, &why, &reason);
    if (!disk) {
        *error = why == platform::OpenError::NotPermitted
                     ? "Нет прав на чтение устройства " + platform::EscapeControlChars(now->path) +
                           ". Добавьте пользователя в группу disk или установите службу udisks2, "
                           "которая запросит пароль для чтения карты."
                     : OpenErrorText(why, *now, reason);
        return nullptr;
    }
    // Checked once more with the card held open.
    bool same = false;
    for (const auto& d : devices_.list())
        if (d.name == card.name) same = SameCard(card, d);
    if (!same) {
        *error = kDeviceUnavailable;
        return nullptr;
    }
    return std::make_unique<CardImageSource>(std::move(disk), now->sectors * 512);
}

CardReadResult CardReader::ReadImage(const platform::BlockDevice& card, const std::string& path,
                                     platform::JobProgress* progress) {
    platform::JobProgress quiet;
    platform::JobProgress& shown = progress ? *progress : quiet;
    CardReadResult result;
    auto source = OpenCard(card, &result.error);
    if (!source) return result;
    result.contents = image::DecodeCardDirectory(*source, image::ImageMedium::Card);
    if (!result.contents.whole()) {
        result.error = image::ImageProblemText(result.contents, image::ImageMedium::Card, card.path);
        return result;
    }
    result.bytes = result.contents.endBlock * image::BlockSize;

    platform::AtomicFile file;
    if (!file.open(path)) {
        result.error = file.error() == platform::AtomicFile::Error::NotRegularTarget
                           ? platform::NotRegularTargetText(path)
                           : "Ошибка создания файла образа";
        return result;
    }
    void* raw = nullptr;
    if (::posix_memalign(&raw, kReadAlign, kReadChunk) != 0) {
        result.error = "Недостаточно оперативной памяти";
        return result;
    }
    std::unique_ptr<void, FreeDeleter> buffer(raw);
    shown.setProgressMax(result.bytes);
    shown.setProgress(0);
    // Asked before every chunk and once more before the file takes its
    // name: a Ctrl+C during the last chunk leaves no image behind either.
    const auto cancelled = [&] {
        if (!shown.cancelRequested()) return false;
        file.discard();
        result.cancelled = true;
        result.error = kReadCancelled;
        return true;
    };
    for (uint64_t offset = 0; offset < result.bytes;) {
        if (cancelled()) return result;
        const std::size_t n = std::size_t(std::min<uint64_t>(kReadChunk, result.bytes - offset));
        if (!source->read(offset, raw, n)) {
            result.error = kCardReadError;
            return result;
        }
        if (!file.write(raw, n) || std::fflush(file.stream()) != 0) {
            result.error = "Ошибка записи файла образа";
            return result;
        }
        // The image goes to the disk while the card is read on, so that the
        // sync before the file takes its name finds little left to do.
        ::sync_file_range(fileno(file.stream()), off_t(offset), off_t(n), SYNC_FILE_RANGE_WRITE);
        offset += n;
        shown.setProgress(offset);
    }
    if (cancelled()) return result;
    if (!file.commit()) {
        result.error = file.error() == platform::AtomicFile::Error::NotRegularTarget
                           ? platform::NotRegularTargetText(path)
                           : "Ошибка записи файла образа";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace loader::card
