#pragma once
// The one way a voice file is opened, its header read and judged. The voice
// table, the card image builder, the command line and listening all read
// voices through here, on platform::InputFile, so a file is called missing,
// unreadable or no voice in the same words everywhere.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/files/input_file.h"
#include "voice/voice_file.h"

namespace voice {

enum class VoiceProblem {
    None,
    NotFound,        // nothing at the path, or a folder
    Unreadable,      // there, but it cannot be opened or read
    BadFormat,       // not "TRVL", or a header cut short
    NotRegular,      // a pipe, a device or a socket: never read, it could block or never end
    NegativeLength,  // "TRVL", but a negative data length or sample count
};

// "Файл <name> не найден", "Ошибка чтения файла <name>",
// "Файл <name> - неверный формат", "... : отрицательная длина данных",
// "Файл <name> - не обычный файл";
// empty for None.
std::string VoiceProblemText(VoiceProblem problem, const std::string& name);

// Judges the first bytes of a voice file (all 512, or fewer when the file
// is shorter) and parses what is there into *header.
VoiceProblem JudgeHeader(std::span<const uint8_t> bytes, VoiceFileHeader* header);

// How the reader takes the header it finds.
enum class HeaderCheck {
    // A file without a whole "TRVL" header, or with a negative length, is
    // no voice: the table, the builder, the command line.
    Judged,
    // The bytes are taken as they are, whatever they hold; the data is what
    // the file holds after them. Listening plays a row's file this way: its
    // header was judged when the row was added.
    AsRead,
};

// An open voice file with its header read (and judged, unless asked not
// to). The data that follows is read on request, never past the header's
// dataLength (past the end of the file as opened, for AsRead).
class VoiceFileReader {
public:
    explicit VoiceFileReader(const std::string& path, HeaderCheck check = HeaderCheck::Judged);

    // For AsRead only NotFound, NotRegular and Unreadable.
    VoiceProblem problem() const { return problem_; }
    // Parsed whenever the file could be read (also for BadFormat and
    // NegativeLength, as far as the bytes reach).
    const VoiceFileHeader& header() const { return header_; }
    // Header bytes the file held: 512, or fewer for a file cut short.
    std::size_t headerBytes() const { return headerBytes_; }
    // The file's size when it was opened.
    uint64_t fileSize() const { return file_.size(); }

    // Reads up to out.size() further data bytes; fewer at the end of the
    // data or of the file. A read error sets readFailed().
    std::size_t readData(std::span<uint8_t> out);
    bool readFailed() const { return readFailed_; }
    // Data bytes the header announces (the file holds, for AsRead) and
    // readData has not yet returned.
    uint64_t dataLeft() const { return dataLeft_; }
    // The open file and the offset of the next data byte: the card builder
    // has the kernel copy from there. -1 unless the header was read.
    int fileDescriptor() const { return file_.fd(); }
    uint64_t dataOffset() const { return offset_; }
    // Tell the reader that `count` data bytes were copied from dataOffset().
    void skipped(uint64_t count);

private:
    platform::InputFile file_;
    VoiceFileHeader header_;
    VoiceProblem problem_ = VoiceProblem::None;
    std::size_t headerBytes_ = 0;
    uint64_t offset_ = 0;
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
