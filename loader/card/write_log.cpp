/*
 * Records card writes as CSV lines in a log file. WriteLogLine turns a WriteLogEntry into one
 * line, quoting fields as needed. MakeWriteLogEntry builds the entry from the card, the probe, the
 * image and the result, and stamps it with LogTimeNow. WriteLog holds one descriptor: open must
 * succeed before append, and a second open replaces the first. append adds the header only when
 * the file is empty, and it takes back any part of a line that was not written whole.
 */
#include "loader/card/write_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/files/input_file.h"
#include "platform/ui/console_output.h"

namespace loader::card {

const char* const kWrittenAndVerified = "записано и проверено";
const char* const kWriteLogHeader =
    "время,устройство,производитель,модель,серийный номер,размер (байт),проверка карты,образ,SHA-256 образа,"
    "результат";

namespace {

// A field holding a comma, quote, CR or LF is wrapped in quotes, with each inner quote doubled:
// a,b becomes "a,b" and say "hi" becomes "say ""hi""". Any other text is returned as it is.
std::string field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string WriteLogLine(const WriteLogEntry& e) {
    // The order here must match the columns of kWriteLogHeader. The size is sectors times 512
    // bytes, so 15523840 sectors gives 7948206080.
    const std::string fields[] = {e.time,
                                  e.card.path,
                                  e.card.vendor,
                                  e.card.model,
                                  e.card.serial,
                                  std::to_string(e.card.sectors * 512),
                                  e.probe,
                                  e.imageName,
                                  e.imageSha256,
                                  e.result};
    std::string line;
    for (std::size_t i = 0; i < std::size(fields); ++i) line += (i ? "," : "") + field(fields[i]);
    return line + "\n";
}

std::string ImageSha256(const std::string& path) {
    const platform::InputFile image = platform::InputFile::Open(path);
    if (!image) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is read in 1 MiB (1048576-byte) chunks at increasing offsets until a read returns
    // 0, so the whole image is never held in memory at once.
    std::vector<char> buffer(1 << 20);
    for (uint64_t offset = 0;;) {
        const std::ptrdiff_t got = image.readUpTo(offset, buffer.data(), buffer.size());
        // A read error discards the partial hash, so the caller gets the same empty result as for
        // a file that cannot be opened.
        if (got < 0) return {};
        if (got == 0) break;
        hash.addData(QByteArrayView(buffer.data(), got));
        offset += uint64_t(got);
    }
    return hash.result().toHex().toStdString();
}

std::string LogTimeNow() {
    const QDateTime now = QDateTime::currentDateTime();
    // Converting to a fixed offset equal to the local one keeps the clock time and makes the ISO
    // text end with that offset, such as +03:00.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

WriteLogEntry MakeWriteLogEntry(const platform::BlockDevice* card, const std::string& path,
                                const ProbeResult& probe, const std::string& imagePath,
                                const std::string& imageSha256, const std::string& result) {
    WriteLogEntry entry;
    entry.time = LogTimeNow();
    // With a null card the entry keeps a default BlockDevice, but the path is still filled in
    // below, so the row names what the user gave.
    if (card) entry.card = *card;
    entry.card.path = path;
    // A probe that did not run leaves the column empty rather than giving a verdict.
    if (probe.ran) entry.probe = ProbeVerdict(probe);
    entry.imageName = std::filesystem::path(imagePath).filename().string();
    entry.imageSha256 = imageSha256;
    entry.result = result;
    return entry;
}

std::string WriteLogResult(bool written, bool verified, const std::string& failure) {
    if (written) return verified ? kWrittenAndVerified : "записано";
    return platform::OneLineMessage(failure);
}

bool WriteLog::open(const std::string& path, std::string* reason) {
    // No link is followed and nothing waits on a FIFO with no reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          0644);
    // O_NOFOLLOW makes a link fail with ELOOP, which gets its own message. Other failures report
    // strerror, such as ENXIO for a FIFO that has no reader. reason must be non-null.
    if (fd < 0) {
        *reason = path + ": " + (errno == ELOOP ? std::string("ссылка, а не файл") : std::strerror(errno));
        return false;
    }
    struct stat st {};
    // Anything opened that is not a regular file, such as a device or a FIFO with a reader, is
    // closed and refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *reason = path + ": не обычный файл";
        return false;
    }
    // The old descriptor is swapped out only after the new one has passed every check, so a failed
    // open leaves the previous log in use.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

bool WriteLog::append(const WriteLogEntry& entry, std::string* reason) {
    if (fd_ < 0) {
        *reason = "журнал не открыт";
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    std::string text = WriteLogLine(entry);
    // The size is read before writing, so the header goes only into a log that is empty at this
    // moment, in the same write as the line.
    if (st.st_size == 0) text = std::string(kWriteLogHeader) + "\n" + text;
    // One write: with O_APPEND the line lands at the end as a whole.
    ssize_t put;
    do {
        put = ::write(fd_, text.data(), text.size());
    } while (put < 0 && errno == EINTR);
    // Success needs both a full-length write and fdatasync. A sync failure counts as a failure
    // even though the bytes were written.
    if (put == ssize_t(text.size()) && ::fdatasync(fd_) == 0) return true;
    *reason = put < 0 ? std::strerror(errno) : "журнал записан не полностью";
    // A part of a line is worse than none.
    if (put > 0 && ::fstat(fd_, &st) == 0 && st.st_size >= put) (void)::ftruncate(fd_, st.st_size - put);
    return false;
}

WriteLog::~WriteLog() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace loader::card
