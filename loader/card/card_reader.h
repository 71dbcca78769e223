#pragma once
// Reads a memory card back: the card is judged as the writer judges it
// (still there, still the card that was listed, still one the loader
// offers), opened for reading only, and read past the system's cache from
// sector 0, only as far as the image on it reaches.
#include <cstdint>
#include <memory>
#include <string>

#include "loader/image/card_directory.h"
#include "platform/devices/block_devices.h"
#include "platform/jobs/job_runner.h"

namespace loader::card {

extern const char* const kReadCancelled;  // "Чтение прервано"
extern const char* const kCardReadError;  // "Ошибка чтения карты"

// A card opened for reading, as an image to read from: every read goes to
// the card itself, not to the system's cache of it. Reads come from one
// thread at a time.
class CardImageSource : public image::ImageReader {
public:
    CardImageSource(std::unique_ptr<platform::DeviceFile> disk, uint64_t bytes)
        : owned_(std::move(disk)), disk_(owned_.get()), bytes_(bytes) {}
    // A card held open by someone else, who keeps it open while this reads.
    CardImageSource(platform::DeviceFile& disk, uint64_t bytes) : disk_(&disk), bytes_(bytes) {}
    uint64_t size() const override { return bytes_; }
    bool read(uint64_t offset, void* out, std::size_t size) const override;

private:
    std::unique_ptr<platform::DeviceFile> owned_;
    platform::DeviceFile* disk_;
    uint64_t bytes_;
};

struct CardReadResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;  // the user's message when not ok
    image::CardDirectory contents;
    uint64_t bytes = 0;  // the image's length
};

class CardReader {
public:
    explicit CardReader(platform::BlockDevices& devices) : devices_(devices) {}

    // The card as it is now, opened for reading; nullptr with *error the
    // user's message when it is gone, is another card by now, is no card
    // the loader offers, or cannot be opened.
    std::unique_ptr<CardImageSource> OpenCard(const platform::BlockDevice& card, std::string* error);

    // Reads the card's image into path through the atomic writer: the header,
    // the directory and every record, up to the end of the last one.
    CardReadResult ReadImage(const platform::BlockDevice& card, const std::string& path,
                             platform::JobProgress* progress = nullptr);

private:
    platform::BlockDevices& devices_;
};

}  // namespace loader::card
