#include "voice/voice_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace voice {

std::string VoiceProblemText(VoiceProblem problem, const std::string& name) {
    switch (problem) {
        case VoiceProblem::None: return {};
        case VoiceProblem::NotFound: return "Файл " + name + " не найден";
        case VoiceProblem::Unreadable: return "Ошибка чтения файла " + name;
        case VoiceProblem::BadFormat: return "Файл " + name + " - неверный формат";
        case VoiceProblem::NegativeLength:
            return "Файл " + name + " - неверный формат: отрицательная длина данных";
    }
    return {};
}

VoiceProblem JudgeHeader(std::span<const uint8_t> bytes, VoiceFileHeader* header) {
    *header = VoiceFileHeader::fromBytes(bytes);
    // A header cut short has no defined lengths: such a file is no voice.
    if (!header->magicOk || bytes.size() < kVoiceHeaderSize) return VoiceProblem::BadFormat;
    // A negative length would make the voice's size on the card meaningless.
    if (header->dataLength < 0 || header->sampleCount < 0) return VoiceProblem::NegativeLength;
    return VoiceProblem::None;
}

VoiceFileReader::VoiceFileReader(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        problem_ = VoiceProblem::NotFound;
        return;
    }
    // A pipe or a device would block the reader or never end: no voice.
    if (!S_ISREG(st.st_mode)) {
        problem_ = VoiceProblem::BadFormat;
        return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        problem_ = VoiceProblem::Unreadable;
        return;
    }
    struct stat opened {};
    std::FILE* stream = nullptr;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !(stream = ::fdopen(fd, "rb"))) {
        ::close(fd);
        problem_ = VoiceProblem::Unreadable;
        return;
    }
    file_ = platform::FileHandle(stream);
    std::array<uint8_t, kVoiceHeaderSize> bytes{};
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream);
    if (got < bytes.size() && std::ferror(stream)) {
        problem_ = VoiceProblem::Unreadable;
        file_.reset();
        return;
    }
    problem_ = JudgeHeader(std::span(bytes.data(), got), &header_);
    if (problem_ != VoiceProblem::None) {
        file_.reset();
        return;
    }
    dataLeft_ = static_cast<uint64_t>(header_.dataLength);
}

std::size_t VoiceFileReader::readData(std::span<uint8_t> out) {
    if (!file_ || dataLeft_ == 0) return 0;
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(out.size(), dataLeft_));
    const std::size_t got = std::fread(out.data(), 1, want, file_.get());
    if (got < want && std::ferror(file_.get())) readFailed_ = true;
    dataLeft_ -= got;
    return got;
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
        if (n < ask) break;
    }
    if (reader.readFailed()) {
        read.problem = VoiceProblem::Unreadable;
        read.data.clear();
    }
    return read;
}

}  // namespace voice
