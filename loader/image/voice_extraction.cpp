#include "loader/image/voice_extraction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <optional>

#include "loader/image/card_builder.h"
#include "loader/image/picture_export.h"
#include "loader/image/pictures/name_reading.h"
#include "loader/image/pictures/screen_graphics.h"
#include "loader/lists/list_format.h"
#include "platform/files/atomic_file.h"
#include "voice/voice_file.h"

namespace loader {

const char* const kExtractionCancelled = "Извлечение прервано";

namespace {

using image::BlockSize;
using image::CardRecord;

// Large enough to stream at disk speed, small enough never to hold a whole
// voice in memory.
constexpr std::size_t kCopyChunk = 4 << 20;
// Copies the kernel makes are counted and can be stopped at this size.
constexpr uint64_t kKernelCopyChunk = 64 << 20;
// Files reach the disk on threads of their own, this many at a time: the
// file system then commits them together instead of one by one.
constexpr std::size_t kCommitsInFlight = 16;
// The name pictures are enlarged as `inspect --png` enlarges them.
constexpr int kPngScale = 8;
constexpr const char* kListName = "voices.txt";

struct PlannedVoice {
    CardRecord record;
    voice::VoiceFileHeader header;
};

struct Plan {
    image::DeviceModel model = image::DeviceModel::TarvelA;
    std::vector<PlannedVoice> voices;
    // Index of each planned voice among the card's voices (its file name).
    std::vector<std::size_t> numbers;
    std::vector<std::string> skipped;
};

std::string damaged(const std::string& reason) { return "Образ повреждён: " + reason; }

std::string readError(const ExtractionSource& source) {
    return source.medium == image::ImageMedium::Card ? "Ошибка чтения карты"
                                                     : "Ошибка чтения файла " + source.name;
}

uint32_t nameBlockOf(std::size_t voiceIndex) {
    return image::kNameAreaStart + 2 * static_cast<uint32_t>(voiceIndex);
}

// The data length the voice file gets: what its samples need, the record's
// further bytes up to the last one that is not zero, and at least enough
// that the rebuilt record spans as many blocks as this one.
std::optional<std::string> dataLengthOf(const ExtractionSource& source, const CardRecord& r,
                                        int32_t* dataLength) {
    const uint64_t room = r.spanBlocks * BlockSize - 4;
    const uint64_t least = room > BlockSize - 1 ? room - (BlockSize - 1) : 0;
    uint64_t length = std::max<uint64_t>(r.sampleBytes.value_or(0), least);
    if (length < room) {
        // Less than a block: the rest of the record's last block.
        std::vector<uint8_t> tail(static_cast<std::size_t>(room - length));
        if (!source.reader.read(uint64_t{r.startBlock} * BlockSize + 4 + length, tail.data(), tail.size()))
            return readError(source);
        const auto lastSet = std::find_if(tail.rbegin(), tail.rend(), [](uint8_t b) { return b != 0; });
        length += static_cast<uint64_t>(tail.rend() - lastSet);
    }
    if (length > uint64_t{INT32_MAX})
        return damaged("запись " + std::to_string(r.entry) + " длиннее, чем вмещает голосовой файл");
    *dataLength = static_cast<int32_t>(length);
    return std::nullopt;
}

std::optional<std::string> plan(const ExtractionSource& source, Plan* out) {
    const image::CardDirectory read = image::DecodeCardDirectory(source.reader, source.medium);
    if (!read.whole()) return image::ImageProblemText(read, source.medium, source.name);
    out->model = *read.model;
    const std::vector<std::string> names = ExtractedVoiceNames(read.voices.size());
    for (std::size_t i = 0; i < read.voices.size(); ++i) {
        const CardRecord& r = read.voices[i];
        PlannedVoice v{r, {}};
        v.header.sampleCount = static_cast<int32_t>(r.sampleCount);
        v.header.durationMs = voice::DurationMsFor(v.header.sampleCount);
        v.header.encoding = r.encoding;
        if (auto problem = dataLengthOf(source, r, &v.header.dataLength)) return problem;
        // Only a voice the table and the builder take is written: the device
        // plays none of an encoding it does not know.
        const std::string skipped = "Запись " + std::to_string(i + 1) + " пропущена: ";
        if (!r.sampleBytes) {
            out->skipped.push_back(skipped + "неизвестная кодировка " + std::to_string(int(r.encoding)));
            continue;
        }
        if (auto problem = image::VoiceHeaderProblem(v.header, names[i])) {
            out->skipped.push_back(skipped + *problem);
            continue;
        }
        out->voices.push_back(v);
        out->numbers.push_back(i);
    }
    return std::nullopt;
}

// The name the voice's menu items show, as its file name; nullopt when the
// pictures give none, or none a file can have.
std::optional<std::string> namedFile(const ExtractionSource& source, std::size_t number,
                                     const std::string& numbered, std::string* unread) {
    std::vector<uint8_t> items(2 * BlockSize);
    const int row = static_cast<int>(number + 1);
    const std::string voice = "Голос " + std::to_string(row) + ": ";
    if (!source.reader.read(uint64_t{nameBlockOf(number)} * BlockSize, items.data(), items.size())) {
        *unread = voice + "имя не прочитано с картинки";
        return std::nullopt;
    }
    const auto name = image::ReadVoiceName(items.data(), items.data() + BlockSize, BlockSize, row);
    if (!name) {
        *unread = voice + "имя не прочитано с картинки";
        return std::nullopt;
    }
    auto file = NamedVoiceFileName(*name, numbered);
    if (!file) *unread = voice + "имя «" + *name + "» не годится для имени файла";
    return file;
}

// One whole file into the sink.
bool putFile(ExtractionSink& sink, const std::string& name, const void* data, std::size_t size,
             std::string* error) {
    return sink.begin(name, error) && sink.write(data, size, error) && sink.end(error);
}

ExtractionResult write(const ExtractionSource& source, const Plan& plan, ExtractionSink& sink,
                       platform::JobProgress& progress) {
    ExtractionResult result;
    result.model = plan.model;
    result.skipped = plan.skipped;
    const auto fail = [&](ExtractionResult::Status status, std::string error) {
        sink.discardAll();
        result.status = status;
        result.error = std::move(error);
        result.voiceFiles.clear();
        result.listFile.clear();
        return result;
    };
    const std::vector<std::string> cardNames = ExtractedVoiceNames(plan.voices.size() + plan.skipped.size());
    std::vector<std::string> names;
    for (const std::size_t n : plan.numbers) names.push_back(cardNames[n]);
    uint64_t total = 0, done = 0;
    int32_t longest = 0;
    for (const PlannedVoice& v : plan.voices) {
        total += uint64_t(v.header.dataLength);
        longest = std::max(longest, v.header.dataLength);
    }
    progress.setProgressMax(total);
    progress.setProgress(0);
    std::vector<uint8_t> chunk(std::min<std::size_t>(kCopyChunk, std::size_t(longest)));
    const std::string folder = sink.folder();
    std::string error;
    for (std::size_t i = 0; i < plan.voices.size(); ++i) {
        const PlannedVoice& v = plan.voices[i];
        if (progress.cancelRequested()) return fail(ExtractionResult::Status::Cancelled, kExtractionCancelled);
        if (plan.model == image::DeviceModel::TarvelB) {
            std::string unread;
            if (auto named = namedFile(source, plan.numbers[i], names[i], &unread)) names[i] = *named;
            else result.unreadNames.push_back(unread);
        }
        const auto header = v.header.toBytes();
        if (!sink.begin(names[i], &error) || !sink.write(header.data(), header.size(), &error))
            return fail(ExtractionResult::Status::Failed, error);
        uint64_t offset = uint64_t{v.record.startBlock} * BlockSize + 4;
        uint64_t left = uint64_t(v.header.dataLength);
        // An image file's data goes from file to file inside the kernel, as
        // far as the file systems allow.
        const int fd = source.reader.fileDescriptor();
        while (fd >= 0 && left > 0) {
            if (progress.cancelRequested())
                return fail(ExtractionResult::Status::Cancelled, kExtractionCancelled);
            const uint64_t n = std::min<uint64_t>(left, kKernelCopyChunk);
            const ExtractionSink::Copy copied = sink.copyFrom(fd, offset, n, &error);
            if (copied == ExtractionSink::Copy::NotHere) break;
            if (copied == ExtractionSink::Copy::Failed) return fail(ExtractionResult::Status::Failed, error);
            offset += n;
            left -= n;
            done += n;
            progress.setProgress(done);
        }
        while (left > 0) {
            if (progress.cancelRequested())
                return fail(ExtractionResult::Status::Cancelled, kExtractionCancelled);
            const std::size_t n = std::size_t(std::min<uint64_t>(left, chunk.size()));
            if (!source.reader.read(offset, chunk.data(), n))
                return fail(ExtractionResult::Status::Failed, readError(source));
            if (!sink.write(chunk.data(), n, &error)) return fail(ExtractionResult::Status::Failed, error);
            offset += n;
            left -= n;
            done += n;
            progress.setProgress(done);
        }
        if (!sink.end(&error)) return fail(ExtractionResult::Status::Failed, error);
        result.voiceFiles.push_back(folder + "/" + names[i]);

        if (plan.model == image::DeviceModel::TarvelB) {
            QImage picture;
            if (!image::RenderPictureAt(source.reader, nameBlockOf(plan.numbers[i]), "name", kPngScale, &picture,
                                        &error))
                return fail(ExtractionResult::Status::Failed, readError(source));
            const QByteArray png = image::PngBytes(picture);
            const std::string pngName = names[i].substr(0, names[i].size() - 4) + ".png";
            if (png.isEmpty()) return fail(ExtractionResult::Status::Failed, "Ошибка записи файла: " + pngName);
            if (!putFile(sink, pngName, png.constData(), std::size_t(png.size()), &error))
                return fail(ExtractionResult::Status::Failed, error);
        }
    }
    const std::string list = ListText(folder, result.voiceFiles);
    if (!putFile(sink, kListName, list.data(), list.size(), &error) || !sink.finish(&error))
        return fail(ExtractionResult::Status::Failed, error);
    // A Ctrl+C during the last step still takes every file away again.
    if (progress.cancelRequested()) return fail(ExtractionResult::Status::Cancelled, kExtractionCancelled);
    result.listFile = folder + "/" + kListName;
    result.status = ExtractionResult::Status::Done;
    return result;
}

// Each file is committed through the atomic writer, several at once on
// threads of their own, and made exclusively: it takes its name only if
// nothing has it. Those committed are removed again when the extraction
// does not finish, each only while the name is still the file it made.
class FolderSink : public ExtractionSink {
public:
    explicit FolderSink(std::string folder) : folder_(std::move(folder)) {}
    // Waits for the commits still running; what was committed stays.
    ~FolderSink() override {
        file_.reset();
        finish(nullptr);
    }

    std::string folder() const override { return folder_; }
    bool begin(const std::string& name, std::string* error) override {
        path_ = folder_ + "/" + name;
        file_ = std::make_unique<platform::AtomicFile>();
        if (file_->open(path_, platform::AtomicFile::Replace::Never)) return true;
        *error = message(*file_, path_);
        return false;
    }
    bool write(const void* data, std::size_t size, std::string* error) override {
        if (file_->write(data, size)) return true;
        *error = message(*file_, path_);
        return false;
    }
    Copy copyFrom(int fd, uint64_t offset, uint64_t size, std::string* error) override {
        std::FILE* stream = file_->stream();
        if (std::fflush(stream) != 0) {
            *error = "Ошибка записи файла: " + path_;
            return Copy::Failed;
        }
        const int out = fileno(stream);
        auto from = static_cast<off_t>(offset);
        bool moved = false;
        while (size > 0) {
            const ssize_t n = ::copy_file_range(fd, &from, out, nullptr,
                                                std::size_t(std::min<uint64_t>(size, 1u << 30)), 0);
            if (n > 0) {
                size -= uint64_t(n);
                moved = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && !moved && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                return Copy::NotHere;
            *error = n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
                         ? "Ошибка записи файла: " + path_
                         : "Ошибка чтения образа";
            file_->setFailed();
            return Copy::Failed;
        }
        // The data goes to the disk while the next voice is copied, so the
        // sync before the file takes its name finds little left to do.
        ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
        // The stream goes on where the kernel stopped.
        if (fseeko(stream, 0, SEEK_END) != 0) {
            *error = "Ошибка записи файла: " + path_;
            return Copy::Failed;
        }
        return Copy::Done;
    }
    bool end(std::string* error) override {
        if (inFlight_.size() >= kCommitsInFlight && !settleOldest(error)) return false;
        inFlight_.push_back(std::async(std::launch::async, [file = std::move(file_), path = path_]() {
            Committed c{path, file->commit(platform::AtomicFile::FolderSync::ByCaller), {}, file->device(),
                        file->inode()};
            if (!c.ok) c.error = message(*file, path);
            return c;
        }));
        return true;
    }
    bool finish(std::string* error) override {
        bool ok = true;
        while (!inFlight_.empty()) ok = settleOldest(ok ? error : nullptr) && ok;
        // The names of all the files reach the disk together.
        if (!committed_.empty()) platform::SyncFolder(folder_);
        return ok;
    }
    void discardAll() override {
        file_.reset();
        finish(nullptr);
        for (const Committed& c : committed_) {
            struct stat st {};
            if (::lstat(c.path.c_str(), &st) == 0 && st.st_dev == c.device && st.st_ino == c.inode)
                ::unlink(c.path.c_str());
        }
        committed_.clear();
    }

private:
    struct Committed {
        std::string path;
        bool ok = false;
        std::string error;
        dev_t device = 0;
        ino_t inode = 0;
    };

    static std::string message(const platform::AtomicFile& file, const std::string& path) {
        switch (file.error()) {
        case platform::AtomicFile::Error::TargetExists:
            return "Файл " + path + " появился в папке во время извлечения; извлечение остановлено";
        case platform::AtomicFile::Error::NotRegularTarget: return platform::NotRegularTargetText(path);
        default: return "Ошибка записи файла: " + path;
        }
    }
    // Waits for the oldest commit; false with its error when it failed.
    bool settleOldest(std::string* error) {
        const Committed c = inFlight_.front().get();
        inFlight_.pop_front();
        if (c.ok) {
            committed_.push_back(c);
            return true;
        }
        if (error) *error = c.error;
        return false;
    }

    std::string folder_;
    std::string path_;
    std::unique_ptr<platform::AtomicFile> file_;
    std::deque<std::future<Committed>> inFlight_;
    std::vector<Committed> committed_;
};

// Whether folder can take the files: a folder with nothing in it, or
// nothing yet. The user's message otherwise.
std::optional<std::string> folderProblem(const std::string& folder, bool* exists) {
    struct stat st {};
    *exists = ::stat(folder.c_str(), &st) == 0;
    if (!*exists) {
        if (errno == ENOENT) return std::nullopt;
        return "Папка " + folder + " недоступна: " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return folder + " - не папка";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return "Папка " + folder + " недоступна: " + std::strerror(errno);
    bool empty = true;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    if (!empty) return "Папка " + folder + " не пуста";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> NamedVoiceFileName(const std::string& name, const std::string& numbered) {
    const std::size_t dot = numbered.rfind('.');
    const std::string file = (name.empty() ? "" : name + " ") + "[" + numbered.substr(0, dot) + "]" +
                             (dot == std::string::npos ? "" : numbered.substr(dot));
    // NAME_MAX of the file systems a folder of voices goes to.
    constexpr std::size_t kLongestFileName = 255;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
        file.size() > kLongestFileName || image::VoiceDisplayName(file) != name)
        return std::nullopt;
    return file;
}

std::vector<std::string> ExtractedVoiceNames(std::size_t count) {
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    std::vector<std::string> names;
    for (std::size_t k = 1; k <= count; ++k) {
        std::string number = std::to_string(k);
        names.push_back(std::string(width - number.size(), '0') + number + ".trv");
    }
    return names;
}

ExtractionResult ExtractVoices(const ExtractionSource& source, ExtractionSink& sink, platform::JobProgress* progress) {
    platform::JobProgress quiet;
    Plan p;
    if (auto problem = plan(source, &p)) {
        ExtractionResult result;
        result.error = *problem;
        return result;
    }
    return write(source, p, sink, progress ? *progress : quiet);
}

ExtractionResult ExtractVoicesToFolder(const ExtractionSource& source, const std::string& outFolder,
                                       platform::JobProgress* progress) {
    platform::JobProgress quiet;
    ExtractionResult result;
    std::string folder = outFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    bool exists = false;
    if (auto problem = folderProblem(folder, &exists)) {
        result.error = *problem;
        return result;
    }
    // A damaged image is refused before the folder is touched.
    Plan p;
    if (auto problem = plan(source, &p)) {
        result.error = *problem;
        return result;
    }
    if (!exists && ::mkdir(folder.c_str(), 0777) != 0) {
        result.error = "Не удалось создать папку " + folder + ": " + std::strerror(errno);
        return result;
    }
    FolderSink sink(folder);
    result = write(source, p, sink, progress ? *progress : quiet);
    if (result.status != ExtractionResult::Status::Done && !exists) ::rmdir(folder.c_str());
    return result;
}

}  // namespace loader
