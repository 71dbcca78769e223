#include "converter/buffered_file.h"

#include <sys/stat.h>

#include <cstring>

namespace converter {
namespace {
constexpr std::size_t kInputBuffer = 64 * 1024;
constexpr std::size_t kOutputBuffer = 256 * 1024;
}  // namespace

bool InputFile::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return false;
    // A folder opens for reading here but is not a file the user could mean.
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0 || S_ISDIR(st.st_mode)) {
        close();
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, kInputBuffer);
    return true;
}

void InputFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::size_t InputFile::read(void* to, std::size_t size) {
    return file_ ? std::fread(to, 1, size, file_) : 0;
}

void InputFile::skip(uint64_t count) {
    if (!file_ || count == 0) return;
    // Chunk sizes come from the file and may be anything up to 4 GiB + 1;
    // the offset stays positive so the position only ever moves forward.
    if (count <= uint64_t(INT64_MAX) && fseeko(file_, off_t(count), SEEK_CUR) == 0) return;
    // Not seekable (a pipe): read and drop.
    char scratch[4096];
    while (count > 0) {
        const std::size_t ask = count < sizeof scratch ? std::size_t(count) : sizeof scratch;
        const std::size_t got = std::fread(scratch, 1, ask, file_);
        if (got == 0) return;
        count -= got;
    }
}

bool OutputFile::open(const std::string& path) {
    close();
    failed_ = false;
    used_ = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    // Our own buffer does the batching; stdio's would only copy twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_.resize(kOutputBuffer);
    return true;
}

void OutputFile::write(const void* from, std::size_t size) {
    if (!file_ || failed_) return;
    const auto* bytes = static_cast<const uint8_t*>(from);
    if (used_ + size > buffer_.size()) {
        flushBuffer();
        if (size >= buffer_.size()) {
            if (!failed_ && std::fwrite(bytes, 1, size, file_) != size) failed_ = true;
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, bytes, size);
    used_ += size;
}

void OutputFile::flushBuffer() {
    if (used_ > 0 && !failed_ && std::fwrite(buffer_.data(), 1, used_, file_) != used_)
        failed_ = true;
    used_ = 0;
}

bool OutputFile::close() {
    if (!file_) return !failed_;
    flushBuffer();
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

}  // namespace converter
