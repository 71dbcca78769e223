/*
 * Opens a voice file through platform::InputFile, reads up to 512 header bytes, judges them and
 * then hands out the data that follows. The constructor sets the problem, the header, offset_ and
 * dataLeft_. readData and skipped both move offset_ forward and shrink dataLeft_ by the same
 * count, so ordinary reads and copies reported through skipped can be mixed. ReadVoiceHeader and
 * ReadWholeVoice are built on the reader.
 */
#include "voice/voice_reader.h"

#include <algorithm>
#include <array>

namespace voice {

std::string VoiceProblemText(VoiceProblem problem, const std::string& name) {
    switch (problem) {
        case VoiceProblem::None: return {};
        case VoiceProblem::NotFound: return "Файл " + name + " не найден";
        case VoiceProblem::Unreadable: return "Ошибка чтения файла " + name;
        case VoiceProblem::BadFormat: return "Файл " + name + " - неверный формат";
        case VoiceProblem::NotRegular: return "Файл " + name + " - не обычный файл";
        case VoiceProblem::NegativeLength:
            return "Файл " + name + " - неверный формат: отрицательная длина данных";
    }
    return {};
}

// The header is filled in every case, and the magic and size test comes first, so a cut-short or
// non-TRVL header is BadFormat even when its lengths parse as negative.
VoiceProblem JudgeHeader(std::span<const uint8_t> bytes, VoiceFileHeader* header) {
    *header = VoiceFileHeader::fromBytes(bytes);
    // A header cut short has no defined lengths: such a file is no voice.
    if (!header->magicOk || bytes.size() < kVoiceHeaderSize) return VoiceProblem::BadFormat;
    // A negative length would make the voice's size on the card meaningless.
    if (header->dataLength < 0 || header->sampleCount < 0) return VoiceProblem::NegativeLength;
    return VoiceProblem::None;
}

VoiceFileReader::VoiceFileReader(const std::string& path, HeaderCheck check) {
    // A pipe or a device would block the reader or never end: no voice.
    file_ = platform::InputFile::Open(path);
    switch (file_.problem()) {
    case platform::InputFile::Problem::None: break;
    case platform::InputFile::Problem::NotFound: problem_ = VoiceProblem::NotFound; return;
    case platform::InputFile::Problem::NotAccepted:
        // A folder is simply no voice file.
        problem_ = file_.refusedFolder() ? VoiceProblem::NotFound : VoiceProblem::NotRegular;
        return;
    case platform::InputFile::Problem::CannotOpen: problem_ = VoiceProblem::Unreadable; return;
    }
    std::array<uint8_t, kVoiceHeaderSize> bytes{};
    const std::ptrdiff_t got = file_.readUpTo(0, bytes.data(), bytes.size());
    if (got < 0) {
        problem_ = VoiceProblem::Unreadable;
        file_.close();
        return;
    }
    // Data starts right after whatever header bytes were there: a 300-byte file gives offset 300.
    headerBytes_ = std::size_t(got);
    offset_ = headerBytes_;
    problem_ = JudgeHeader(std::span(bytes.data(), headerBytes_), &header_);
    // The judged problem is dropped and dataLength ignored: a 10000-byte file with 512 header
    // bytes has 9488 data bytes left.
    if (check == HeaderCheck::AsRead) {
        problem_ = VoiceProblem::None;
        dataLeft_ = file_.size() > offset_ ? file_.size() - offset_ : 0;
        return;
    }
    // On failure the file is closed and dataLeft_ stays 0, so readData returns nothing.
    if (problem_ != VoiceProblem::None) {
        file_.close();
        return;
    }
    // Known non-negative here; a file shorter than announced just gives short reads.
    dataLeft_ = static_cast<uint64_t>(header_.dataLength);
}

std::size_t VoiceFileReader::readData(std::span<uint8_t> out) {
    if (!file_ || dataLeft_ == 0) return 0;
    // Clamped so a read never passes the announced data.
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(out.size(), dataLeft_));
    const std::ptrdiff_t got = file_.readUpTo(offset_, out.data(), want);
    // An error leaves offset_ and dataLeft_ unchanged.
    if (got < 0) {
        readFailed_ = true;
        return 0;
    }
    skipped(uint64_t(got));
    return std::size_t(got);
}

void VoiceFileReader::skipped(uint64_t count) {
    // Clamped so over-reporting cannot underflow dataLeft_.
    count = std::min(count, dataLeft_);
    dataLeft_ -= count;
    offset_ += count;
}

VoiceHeaderRead ReadVoiceHeader(const std::string& path) {
    const VoiceFileReader reader(path);
    return {reader.problem(), reader.header()};
}

VoiceRead ReadWholeVoice(const std::string& path, std::size_t maxDataBytes) {
    VoiceFileReader reader(path);
    VoiceRead read{reader.problem(), reader.header(), {}};
    if (read.problem != VoiceProblem::None) return read;
    // Grown piece by piece, so that a header promising far more than the
    // file holds never makes us allocate what it promises.
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(reader.dataLeft(), maxDataBytes));
    std::array<uint8_t, 64 * 1024> chunk;
    while (read.data.size() < want) {
        const std::size_t ask = std::min(chunk.size(), want - read.data.size());
        const std::size_t n = reader.readData(std::span(chunk.data(), ask));
        read.data.insert(read.data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        // A short read means the file ended or reading failed.
        if (n < ask) break;
    }
    // Partial data is discarded, so Unreadable always comes with empty data.
    if (reader.readFailed()) {
        read.problem = VoiceProblem::Unreadable;
        read.data.clear();
    }
    return read;
}

}  // namespace voice
