/*
 * Supplies the byte streams the WAV reader reads, from memory or from an input file with a large
 * stdio buffer, and the buffered output the voice is written to. OutputFile turns stdio's buffer
 * off and gathers writes in its own 256 KiB vector. It flushes that vector before any rewrite,
 * truncate, settle or commit, so that positioned work sees every earlier byte. The first failing
 * write sets a flag that stays set: later writes do nothing, and commit discards the temporary
 * instead of putting it in place.
 */
#include "converter/core/buffered_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace converter {
namespace {
constexpr std::size_t kInputBuffer = 64 * 1024;
constexpr std::size_t kOutputBuffer = 256 * 1024;
}  // namespace

std::size_t MemoryByteStream::read(void* to, std::size_t size) {
    // Clamped to the bytes left, so a read at the end returns 0 and at_ stops at size_.
    const std::size_t n = std::min(size, size_ - at_);
    if (n > 0) std::memcpy(to, data_ + at_, n);
    at_ += n;
    return n;
}

void MemoryByteStream::skip(uint64_t count) {
    // Compares against the bytes left instead of adding first, so a count near 2^64 cannot wrap
    // at_; a skip past the end stops at size_.
    at_ = count >= size_ - at_ ? size_ : at_ + std::size_t(count);
}

bool FileByteStream::open(const std::string& path) {
    close();
    input_ = platform::InputFile::Open(path);
    file_ = input_.stream();
    if (!file_) {
        close();
        return false;
    }
    // Called right after opening, before the first read, since setvbuf may only be used on a
    // stream with no I/O done yet.
    std::setvbuf(file_, nullptr, _IOFBF, kInputBuffer);
    return true;
}

void FileByteStream::close() {
    input_.close();
    file_ = nullptr;
}

std::size_t FileByteStream::read(void* to, std::size_t size) {
    return file_ ? std::fread(to, 1, size, file_) : 0;
}

void FileByteStream::skip(uint64_t count) {
    if (!file_ || count == 0) return;
    // Chunk sizes come from the file and may be anything up to 4 GiB + 1;
    // the offset stays positive so the position only ever moves forward.
    if (count <= uint64_t(INT64_MAX) && fseeko(file_, off_t(count), SEEK_CUR) == 0) return;
    // Not seekable (a pipe): read and drop.
    char scratch[4096];
    while (count > 0) {
        const std::size_t ask = count < sizeof scratch ? std::size_t(count) : sizeof scratch;
        const std::size_t got = std::fread(scratch, 1, ask, file_);
        // A short read means end of file or an error; the rest is left unskipped and the next read
        // returns 0.
        if (got == 0) return;
        count -= got;
    }
}

bool OutputFile::open(const std::string& path) {
    failed_ = false;
    used_ = 0;
    if (!file_.open(path)) return false;
    // Our own buffer does the batching; stdio's would only copy twice.
    std::setvbuf(file_.stream(), nullptr, _IONBF, 0);
    buffer_.resize(kOutputBuffer);
    return true;
}

void OutputFile::write(const void* from, std::size_t size) {
    if (!file_.isOpen() || failed_) return;
    const auto* bytes = static_cast<const uint8_t*>(from);
    if (used_ + size > buffer_.size()) {
        flushBuffer();
        // A write that does not fit flushes first. Example with 200 KiB held: a 100 KiB write is
        // then copied into the emptied buffer, while a 300 KiB write goes straight to the file.
        if (size >= buffer_.size()) {
            if (!failed_ && !file_.write(bytes, size)) failed_ = true;
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, bytes, size);
    used_ += size;
}

void OutputFile::rewrite(uint64_t offset, const void* from, std::size_t size) {
    flushBuffer();
    if (!file_.isOpen() || failed_) return;
    // stdio is flushed first so the descriptor holds every byte; pwrite leaves the stream's own
    // position unchanged, so appending carries on at the end.
    if (std::fflush(file_.stream()) != 0 ||
        ::pwrite(fileno(file_.stream()), from, size, off_t(offset)) != ssize_t(size))
        failed_ = true;
}

void OutputFile::truncate(uint64_t size) {
    flushBuffer();
    if (!file_.isOpen() || failed_) return;
    if (std::fflush(file_.stream()) != 0 || ::ftruncate(fileno(file_.stream()), off_t(size)) != 0)
        failed_ = true;
    // The stream writes at its own position, past the new end: seek back.
    else if (fseeko(file_.stream(), off_t(size), SEEK_SET) != 0)
        failed_ = true;
}

bool OutputFile::settle() {
    flushBuffer();
    // Swapping with an empty vector frees its memory, which clear() would keep.
    std::vector<uint8_t>().swap(buffer_);
    if (!failed_ && !file_.sync()) failed_ = true;
    return !failed_;
}

void OutputFile::flushBuffer() {
    // used_ is reset even when the write fails, so the failed bytes are dropped rather than
    // written again.
    if (used_ > 0 && !failed_ && !file_.write(buffer_.data(), used_)) failed_ = true;
    used_ = 0;
}

bool OutputFile::outOfRoom() const {
    const int err = file_.systemError();
    return err == ENOSPC || err == EDQUOT;
}

bool OutputFile::identity(dev_t* device, ino_t* inode) const {
    struct stat st {};
    if (!file_.isOpen() || ::fstat(fileno(file_.stream()), &st) != 0) return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

bool OutputFile::commit() {
    if (!file_.isOpen()) return false;
    flushBuffer();
    // A file with any failed write is never put in place.
    if (failed_) {
        file_.discard();
        return false;
    }
    if (!file_.commit()) failed_ = true;
    return !failed_;
}

}  // namespace converter
