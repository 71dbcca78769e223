#pragma once
// Takes the voices back out of a card image (a file, or a card read in
// place): one voice file per voice record in card order, "01.trv",
// "02.trv", ..., the list "voices.txt" naming them as "Сохранить список"
// writes lists, and for the screen model each voice's menu item as "01.png"
// so the user can tell the voices apart. For the screen model the name each
// voice shows is read back from its menu item and kept in its file name,
// the card number in square brackets after it ("Сова [01].trv", "[03].trv"
// for an empty name), so the device shows the same name again. Building the list again gives the
// same records: a voice file's data is what its record holds, as long as
// its samples need, longer where the record carries more (a voice file that
// held more data than its samples), and never so short that its record
// would take fewer blocks than on the card.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loader/image/card_directory.h"
#include "platform/jobs/job_runner.h"

namespace loader {

// Where the files go. Each file is begun, written and ended; a failure or a
// cancel discards everything the sink took so far.
class ExtractionSink {
public:
    virtual ~ExtractionSink() = default;
    // The folder the list is kept in (entries are relative to it).
    virtual std::string folder() const = 0;
    virtual bool begin(const std::string& name, std::string* error) = 0;
    virtual bool write(const void* data, std::size_t size, std::string* error) = 0;
    // Appends size bytes of the open file fd, from offset, to the file begun
    // last, where the kernel can copy them itself. NotHere when it cannot
    // (nothing was copied then, and write() does it instead).
    enum class Copy { Done, NotHere, Failed };
    virtual Copy copyFrom(int /*fd*/, uint64_t /*offset*/, uint64_t /*size*/, std::string* /*error*/) {
        return Copy::NotHere;
    }
    // Completes the file begun last; it may reach its place only by finish().
    virtual bool end(std::string* error) = 0;
    // Every file ended is in its place; false with *error otherwise.
    virtual bool finish(std::string* /*error*/) { return true; }
    virtual void discardAll() = 0;
};

// The image to take voices from, and how messages name it.
struct ExtractionSource {
    const image::ImageReader& reader;
    image::ImageMedium medium = image::ImageMedium::File;
    std::string name;  // the image file as the user gave it; unused for a card
};

struct ExtractionResult {
    enum class Status { Done, Failed, Cancelled };
    Status status = Status::Failed;
    // The user's message when not Done: "Образ повреждён: <reason>", "На
    // карте нет образа", a write error naming the file, "Извлечение прервано".
    std::string error;
    image::DeviceModel model = image::DeviceModel::TarvelA;
    // The voice files written, in card order: names for a sink, full paths
    // for a folder.
    std::vector<std::string> voiceFiles;
    std::string listFile;
    // Records that cannot become a voice the loader takes (an encoding the
    // device does not know, data short of its samples), left out with the
    // others written: "Запись <n> пропущена: <reason>", in card order. The
    // files keep their card numbers, so "03.trv" is still the third record.
    std::vector<std::string> skipped;
    // Voices whose menu item gave no name, kept under their numbers:
    // "Голос <n>: имя не прочитано с картинки", in card order.
    std::vector<std::string> unreadNames;
};

extern const char* const kExtractionCancelled;  // "Извлечение прервано"

// The voice file names for count voices: two digits at least, as many as
// count has.
std::vector<std::string> ExtractedVoiceNames(std::size_t count);

// The voice file name that shows name on the device and keeps numbered
// ("01.trv") in square brackets: "Сова [01].trv", "[01].trv" for an empty
// name. nullopt when no file name shows exactly that name (a "[", blanks at
// either end) or it cannot be one file's name (a "/", a NUL, too long).
std::optional<std::string> NamedVoiceFileName(const std::string& name, const std::string& numbered);

// Checks the whole image first (nothing is written for a damaged one), then
// writes the files into sink. Progress counts voice data bytes.
ExtractionResult ExtractVoices(const ExtractionSource& source, ExtractionSink& sink,
                               platform::JobProgress* progress = nullptr);

// The same into folder, which must be empty or not exist yet (it is made
// then). Each file is made exclusively: a name that appears in the folder
// meanwhile is never replaced, and stops the extraction. Whatever stops it,
// what was in the folder stays, what the extraction made is removed again,
// and so is a folder made for it (when nothing else came into it).
ExtractionResult ExtractVoicesToFolder(const ExtractionSource& source, const std::string& folder,
                                       platform::JobProgress* progress = nullptr);

}  // namespace loader
