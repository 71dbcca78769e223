#pragma once
// A card image's directory read back: the header, every entry, the model
// they make, where each record lies and how far the image reaches, checked
// against the placement rules the builder follows. The one reader of the
// directory for everything that looks into an image or a card (`inspect`,
// `read`, `extract`, the import, the card writer); what they show of it is
// their own. Plain C++ (no Qt), so that it can take any bytes at all.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loader/image/card_layout.h"

namespace loader::image {

// Random access to the image's bytes.
class ImageReader {
public:
    virtual ~ImageReader() = default;
    virtual uint64_t size() const = 0;
    // Reads size bytes at offset; false if they are not all there.
    virtual bool read(uint64_t offset, void* out, std::size_t size) const = 0;
    // The open file the bytes are read from, for copies the kernel makes
    // itself; -1 when there is none (memory, a card read past the cache).
    virtual int fileDescriptor() const { return -1; }
};

// Where the image lies decides how far its last record reaches: an image
// file ends with its last record, so the record takes the rest of the file;
// a card goes on past the image, so the record ends where its samples do.
enum class ImageMedium { File, Card };

// A voice record as its directory entry names it.
struct CardRecord {
    uint32_t entry = 0;  // 1-based directory slot, the number messages use
    uint32_t startBlock = 0;
    uint32_t sampleCount = 0;
    uint8_t encoding = 0;
    // Blocks from the record's start to the next record by block (or the
    // image's end); 0 until the placement was found sound.
    uint64_t spanBlocks = 0;
    // Data bytes its samples take in a known encoding; nullopt otherwise.
    std::optional<uint64_t> sampleBytes;
};

// The first thing found that makes the bytes no whole image. Entry numbers
// are directory slots; `entry` is the record the fault is found at, `other`
// the record before it by block where there is one.
struct DirectoryFault {
    enum class Kind {
        None,
        Cut,                  // shorter than its directory, pictures or first record
        PartialBlock,         // an image file whose size is no whole number of blocks
        NoModel,              // the entry count fits neither model
        BadFunctionEntry,     // a screen model's function entry has the wrong code
        TooManyVoices,        // more voices than the model holds
        NameAreaStart,        // the screen model's name area start is not 256
        BeforeVoiceArea,      // a record starts before the first data block
        PastEnd,              // a record's samples reach past the image (or card)
        SameStart,            // two records start at the same block
        Overlap,              // a record starts inside the one before it
        GapBeforeFirst,       // the lowest record does not start at the first data block
        PrefixMismatch,       // a record's first bytes disagree with its entry
        NamePicture,          // a voice's menu item has no valid picture size
    };
    Kind kind = Kind::None;
    uint32_t entry = 0;
    uint32_t other = 0;
    uint64_t found = 0;     // the block or figure found
    uint64_t expected = 0;  // what the rule wanted
};

// Worth knowing but no fault.
struct DirectoryNote {
    enum class Kind {
        UnknownEncoding,  // entry: a voice in an encoding this loader does not know
        LongerRecord,     // entry: the record before it by block carries `blocks` more than its samples need
        LongerLastRecord, // the last record carries `blocks` more (an image file)
        PastImage,        // an image file without records goes on `blocks` past its directory
        NameAreaStart,    // the header's name area start is `blocks`, not 256, where no screen reads it
    };
    Kind kind;
    uint32_t entry = 0;
    uint64_t blocks = 0;
    uint8_t encoding = 0;
};

struct CardDirectory {
    // The bytes carry the image's mark; without it nothing else is read.
    bool magicOk = false;
    uint64_t sizeBytes = 0;
    // The header as far as it could be read.
    uint32_t voiceCount = 0;
    uint32_t entryCount = 0;
    uint32_t nameAreaStart = 0;
    std::optional<DeviceModel> model;
    // Entries 1..V in directory (card) order, the codes of the screen
    // model's function entries, its alarm and timer sounds: as many as the
    // directory could be read.
    std::vector<CardRecord> voices;
    std::vector<uint8_t> functionCodes;
    std::vector<CardRecord> sounds;
    DirectoryFault fault;
    std::vector<DirectoryNote> notes;
    // The block after the last one the image uses: the end of its last
    // record, or of the name pictures when it holds no record at all.
    uint64_t endBlock = 0;

    bool whole() const { return magicOk && fault.kind == DirectoryFault::Kind::None; }
};

// Reads the header and the directory and checks them, in this order: the
// model, the voice count, the size, the name area start, the function
// entries, where every record starts and ends, records by start block (in
// whatever order the directory names them: they must follow one another
// from the first data block on, each holding its samples before the next
// begins), each record's first bytes against its entry, and each voice's
// menu item pictures. Stops at the first fault.
CardDirectory DecodeCardDirectory(const ImageReader& reader, ImageMedium medium);

// The fault in the user's words ("запись 3 выходит за конец образа").
std::string DirectoryFaultText(const DirectoryFault& fault, ImageMedium medium);

// The user's message for an image that is missing or not whole ("На карте
// нет образа", "Файл <name> - не образ карты", "Образ повреждён: <reason>");
// empty when it is whole.
std::string ImageProblemText(const CardDirectory& directory, ImageMedium medium, const std::string& name);

}  // namespace loader::image
