#pragma once
// What a card image holds, read back from its directory and checked against
// its records strictly enough that the voices can be taken out of it and
// put onto a card again: the model, every voice record with the blocks it
// spans, and where the image ends. Plain C++ (no Qt), so that it can take
// any bytes at all.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loader/image/card_image_report.h"
#include "loader/image/card_layout.h"

namespace loader::image {

// Where the image lies decides how far its last record reaches: an image
// file ends with its last record, so the record takes the rest of the file;
// a card goes on past the image, so the record ends where its samples do.
enum class ImageMedium { File, Card };

struct CardRecord {
    uint32_t entry = 0;  // 1-based directory slot, the number messages use
    uint32_t startBlock = 0;
    uint32_t sampleCount = 0;
    uint8_t encoding = 0;
    // Blocks from the record's start to the next record (or the image's end).
    uint64_t spanBlocks = 0;
    // Data bytes its samples take in a known encoding; nullopt otherwise.
    std::optional<uint64_t> sampleBytes;
};

struct CardContents {
    DeviceModel model = DeviceModel::TarvelA;
    uint32_t voiceCount = 0;
    uint32_t entryCount = 0;
    std::vector<CardRecord> voices;  // in directory (card) order
    std::vector<CardRecord> sounds;  // the alarm and timer sounds of the screen model
    // The block after the last one the image uses: the end of its last record,
    // or of the name pictures when it holds no record at all.
    uint64_t endBlock = 0;
};

struct CardContentsRead {
    enum class Status { Ok, NoImage, Damaged };
    Status status = Status::Ok;
    // For Damaged: why, in the user's words ("запись 3 выходит за конец образа").
    std::string reason;
    CardContents contents;
};

// Reads and checks the header, the directory and the first bytes of every
// record. NoImage when the magic is missing; Damaged when the image is cut
// short, a record starts outside the voices' area or runs past the end,
// two records overlap or one's samples need more room than it has, a record
// disagrees with its directory entry, or the header fits neither model.
CardContentsRead ReadCardContents(const ImageReader& reader, ImageMedium medium);

}  // namespace loader::image
