#pragma once
// The one way a voice file is opened, its header read and judged. The voice
// table, the card image builder, the command line and listening all read
// voices through here, so a file is called missing, unreadable or no voice
// in the same words everywhere.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "voice/voice_file.h"

namespace voice {

enum class VoiceProblem {
    None,
    NotFound,        // nothing at the path, or a folder
    Unreadable,      // there, but it cannot be opened or read
    BadFormat,       // not "TRVL", a header cut short, or no regular file
    NegativeLength,  // "TRVL", but a negative data length or sample count
};

// "Файл <name> не найден", "Ошибка чтения файла <name>",
// "Файл <name> - неверный формат", "... : отрицательная длина данных";
// empty for None.
std::string VoiceProblemText(VoiceProblem problem, const std::string& name);

// Judges the first bytes of a voice file (all 512, or fewer when the file
// is shorter) and parses what is there into *header.
VoiceProblem JudgeHeader(std::span<const uint8_t> bytes, VoiceFileHeader* header);

// An open voice file with its header read and judged. The data that follows
// is read on request, never past the header's dataLength.
class VoiceFileReader {
public:
    explicit VoiceFileReader(const std::string& path);

    VoiceProblem problem() const { return problem_; }
    // Parsed whenever the file could be read (also for BadFormat and
    // NegativeLength, as far as the bytes reach).
    const VoiceFileHeader& header() const { return header_; }

    // Reads up to out.size() further data bytes; fewer at the end of the
    // data or of the file. A read error sets readFailed().
    std::size_t readData(std::span<uint8_t> out);
    bool readFailed() const { return readFailed_; }
    // Data bytes the header announces and readData has not yet returned.
    uint64_t dataLeft() const { return dataLeft_; }
    // The stream, positioned after the data read so far: the card builder
    // hands it to the kernel for copying. Null unless the header was read.
    std::FILE* stream() const { return file_.get(); }
    // Tell the reader that `count` data bytes were consumed from stream().
    void skipped(uint64_t count) { dataLeft_ -= count < dataLeft_ ? count : dataLeft_; }

private:
    platform::FileHandle file_;
    VoiceFileHeader header_;
    VoiceProblem problem_ = VoiceProblem::None;
    uint64_t dataLeft_ = 0;
    bool readFailed_ = false;
};

// Reads and judges only the header.
struct VoiceHeaderRead {
    VoiceProblem problem = VoiceProblem::None;
    VoiceFileHeader header;
};
VoiceHeaderRead ReadVoiceHeader(const std::string& path);

// A whole voice for playing: the header and at most maxDataBytes of its
// data (fewer when the file ends early). A voice longer than the bound
// keeps its first maxDataBytes.
struct VoiceRead {
    VoiceProblem problem = VoiceProblem::None;
    VoiceFileHeader header;
    std::vector<uint8_t> data;
};
constexpr std::size_t kMaxVoiceDataRead = std::size_t{1} << 30;
VoiceRead ReadWholeVoice(const std::string& path, std::size_t maxDataBytes = kMaxVoiceDataRead);

}  // namespace voice
