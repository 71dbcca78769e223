#pragma once
// Writes a card image file onto a memory card, byte for byte from sector 0:
// the questions before a card is overwritten, the card's filesystems
// unmounted and the card opened exclusively, the copy flushed and read back
// past the system's cache before "Готово".
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loader/card/card_probe.h"
#include "platform/devices/block_devices.h"
#include "platform/files/input_file.h"
#include "platform/jobs/job_runner.h"
#include "platform/ui/message_box.h"

namespace loader::card {

constexpr std::size_t kChunkBytes = 16384;
// The bar moves every this many chunks.
constexpr uint64_t kProgressEvery = 10;
// What the system holds back is flushed at least this often, so the bar
// shows what reached the card.
constexpr uint64_t kSyncEveryBytes = 8ull << 20;
constexpr std::size_t kVerifyBytes = 4 << 20;

extern const char* const kDeviceUnavailable;  // "Устройство недоступно"
extern const char* const kWriteProtected;     // "Карта защищена от записи"
extern const char* const kReadError;          // "Ошибка чтения файла"
extern const char* const kWriteError;         // "Ошибка записи в устройство"
extern const char* const kVerifyError;        // "Ошибка проверки: ..."
extern const char* const kWriteCancelled;     // "Запись прервана: ..."
extern const char* const kBadImageFile;       // "Файл неправильный"
extern const char* const kImageChanged;       // "Образ изменился во время записи"
extern const char* const kWriteDeclined;      // "запись отменена"
extern const char* const kNotCardImage;       // "Файл не является образом карты"
extern const char* const kEraseLine;          // "Всё, что есть на карте, будет стёрто."
extern const char* const kSameImageOnCard;    // "На карте уже этот образ"
extern const char* const kCardChanged;        // "Карта сменилась — повторите запись"
// After a complete write: "Готово" and what became of the card, read back
// or not.
extern const char* const kCardWrittenVerified;  // "Готово\nКарта записана и проверена — её можно извлечь"
extern const char* const kCardWritten;          // "Готово\nКарта записана — её можно извлечь"

// The image file's size in sectors, rounded up, when it is a regular file
// whose first four bytes are "TRVL"; otherwise 0. Reads 512 bytes at most.
uint64_t CheckImageFile(const std::string& path);

// Why the file may not go onto a card; empty for a whole card image. A file
// without the mark gets kBadImageFile; one with the mark whose header,
// directory or records do not hold together (a voice file, a cut or damaged
// image) gets "Файл не является образом карты: " and the first fault found,
// in the user's words (the fault `sndload inspect` finds).
std::string ImageFileRefusal(const std::string& path);

// What of the image lies at offset, as a failed read-back names it: "голос 7
// («сова»)" (the name where voiceNames gives it), the directory, a directory
// entry, a name picture, a function entry, a built-in sound, the device's
// pictures, or the padding between records.
std::string ImagePartAt(const std::string& imagePath, uint64_t offset, const std::vector<std::string>& voiceNames);

// The runs of the bar: the copy, then the read-back ("Проверка..."); before
// both, the card's capacity is probed ("Проверка карты...").
enum class WritePhase { Copy, Verify, Probe };

// What a write shows of itself, and where its copy runs. The counters and the
// cancel are read and set from the thread the copy runs on.
class WriteObserver : public platform::JobProgress {
public:
    // The busy strip "Заливка голосов..." under the table.
    virtual void showBusyPanel(bool /*visible*/) {}
    // Runs the copy. The window runs it off its own thread and keeps
    // painting meanwhile; everything else runs it in place.
    virtual void runCopy(const std::function<void()>& copy) { copy(); }
};

// One run of the bar for a person: "45%, 12,3 МБ/с, осталось 0:12" (the
// speed and time left once there is something to tell them from).
std::string ProgressFigures(uint64_t position, uint64_t max, double seconds);

// Result of a copy: sectors copied (0 after a failure) and what went wrong.
struct CopyResult {
    uint64_t sectors = 0;
    std::string error;  // the message for the user; empty after a complete copy
};

class CardWriter {
public:
    CardWriter(platform::BlockDevices& devices, platform::MessageBox& box, WriteObserver* observer = nullptr);

    // Read the card back and compare it with the image after the copy.
    bool verify = true;
    // The names of the image's voices, in their order, where the image was
    // built from the table: a failed read-back names the voice.
    std::vector<std::string> voiceNames;

    // Writes the image onto card (the card as it was listed; nullopt with no
    // card chosen). True when the write was attempted, whatever its outcome;
    // false when the user or a check stopped it first.
    bool WriteImageToCard(const std::string& imagePath, const std::optional<platform::BlockDevice>& card);

    // Everything before the card is written, in this order: the image
    // checked to be a whole card image, the card judged again and opened
    // for reading (the same device, not write-protected), the image checked
    // to fit, then the questions, each ending with the card's line and the
    // line that everything on it will be erased. A card that holds this very
    // image already is not written ("На карте уже этот образ"). The card as
    // it is now when the write may go on.
    std::optional<platform::BlockDevice> PrepareCard(const std::string& imagePath,
                                                     const std::optional<platform::BlockDevice>& card);
    // Tells the user when the image does not fit on the card.
    bool ImageFitsCard(const std::string& imagePath, const platform::BlockDevice& card);
    // Unmounts the card's filesystems and opens it exclusively; tells the
    // user why not. What the card holds is read once more through the held
    // card: one that changed since the questions is not written ("Карта
    // сменилась — повторите запись"). Null when the write cannot go on.
    std::unique_ptr<platform::DeviceFile> OpenCard(const platform::BlockDevice& card);
    // Probes the held card for the capacity it really has, where the copy
    // runs. A card that holds less than the image is not written ("Карта
    // поддельная: ..."); one that holds the image all the same is asked
    // about, "Нет" first. True when the write may go on.
    bool CheckCapacity(const platform::BlockDevice& card, platform::DeviceFile& disk);
    // What the last probe found.
    const ProbeResult& probe() const { return probe_; }

    // Why the last write stopped before the copy: the message shown, or
    // kWriteDeclined when the user said no. Empty while nothing stopped it.
    const std::string& failure() const { return failure_; }
    // The card already held the image: nothing was written, nothing failed.
    bool alreadyOnCard() const { return failure_ == kSameImageOnCard; }

    // Copies the image onto disk from sector 0 in 16 KiB chunks, the last
    // one padded to a whole sector with 0xFF; flushes, and reads back when
    // verifying. Shows nothing: the result says what went wrong. Its bar
    // and cancel are progress, or the writer's observer.
    CopyResult CopyImageToDisk(const std::string& imagePath, platform::DeviceFile& disk,
                               platform::JobProgress* progress = nullptr);

private:
    // What the card holds at its start, as the questions judged it.
    struct Judged {
        bool readable = false;
        std::vector<uint8_t> start;  // the header and directory area
        platform::DeviceContent content;  // what the system's probing finds, for a card without an image
        bool sameAs(const Judged& other) const;
    };
    Judged judge(const platform::BlockDevice& card, platform::DeviceFile& file);
    // Whether the card holds the image file's bytes over the image's length.
    bool holdsImage(platform::DeviceFile& file);

    bool verifyCopy(const platform::InputFile& image, uint64_t bytes, uint64_t chunks, platform::DeviceFile& disk,
                    platform::JobProgress& progress, CopyResult* result);
    void error(const std::string& text);
    bool confirm(const std::string& question, const platform::BlockDevice& card, platform::Buttons buttons);
    // The question about what the card holds unmounted; false when the user
    // declined or the card could not be read to tell.
    bool askAboutContent(const platform::BlockDevice& card, platform::DeviceFile& file, const Judged& judged);

    std::string failure_;
    std::string imagePath_;
    ProbeResult probe_;
    // What the questions were asked about, compared with the card once held.
    std::optional<Judged> judged_;
    // The card's content could not be looked at before the questions (only
    // udisks2 can open it, and it would have asked for a password first):
    // it is looked at once the card is held.
    bool contentUnseen_ = false;

    platform::BlockDevices& devices_;
    platform::MessageBox& box_;
    WriteObserver* observer_;
    WriteObserver noObserver_;
};

}  // namespace loader::card
