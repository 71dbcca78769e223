/*
 * Serves a recording's bytes at any offset, from memory or from a file opened once. The file
 * version answers small reads from a single read-ahead window of up to 64 KiB, refilled at the
 * requested offset whenever a read falls outside it, and sends larger reads straight to pread.
 * Both clamp reads to the size fixed at open.
 */
#include "converter/recording_bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace converter {

std::size_t MemoryRecordingBytes::readAt(int64_t offset, void* to, std::size_t count) {
    if (offset < 0 || offset >= size()) return 0;
    // The offset is already in range, so at least one byte remains: with size 10, offset 8 and
    // count 5, two bytes are copied.
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - std::size_t(offset));
    std::memcpy(to, bytes_.data() + offset, n);
    return n;
}

std::unique_ptr<FileRecordingBytes> FileRecordingBytes::Open(const std::string& path,
                                                             platform::InputFile::Problem* problem) {
    platform::InputFile file = platform::InputFile::Open(path);
    // The open's outcome is written even on success.
    if (problem) *problem = file.problem();
    if (!file) return nullptr;
    return std::unique_ptr<FileRecordingBytes>(new FileRecordingBytes(std::move(file)));
}

namespace {
constexpr std::size_t kReadAhead = 64 * 1024;
}  // namespace

std::size_t FileRecordingBytes::readAt(int64_t offset, void* to, std::size_t count) {
    if (offset < 0 || offset >= size_ || count == 0) return 0;
    // A file that grows while it is read is read as it was when opened.
    count = std::min<std::size_t>(count, std::size_t(size_ - offset));
    // A read this large goes straight to the file and leaves the window as it was.
    if (count >= kReadAhead) return readFile(offset, to, count);
    const auto inAhead = [&] {
        return offset >= aheadAt_ && offset + int64_t(count) <= aheadAt_ + int64_t(ahead_.size());
    };
    if (!inAhead()) {
        // The window stops at the end: size 200000 and offset 199990 load ten bytes.
        ahead_.resize(std::min<std::size_t>(kReadAhead, std::size_t(size_ - offset)));
        ahead_.resize(readFile(offset, ahead_.data(), ahead_.size()));
        aheadAt_ = offset;
        // A read error: as much as there is.
        count = std::min(count, ahead_.size());
    }
    std::memcpy(to, ahead_.data() + (offset - aheadAt_), count);
    return count;
}

std::size_t FileRecordingBytes::readFile(int64_t offset, void* to, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(file_.fd(), static_cast<char*>(to) + done, count - done,
                                    off_t(offset + int64_t(done)));
        // An interrupted pread is retried; end of file or any other error stops with what was read
        // so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

}  // namespace converter
