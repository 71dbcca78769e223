#include "converter/recording_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace converter {

std::size_t MemoryRecordingBytes::readAt(int64_t offset, void* to, std::size_t count) {
    if (offset < 0 || offset >= size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - std::size_t(offset));
    std::memcpy(to, bytes_.data() + offset, n);
    return n;
}

std::unique_ptr<FileRecordingBytes> FileRecordingBytes::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileRecordingBytes>(new FileRecordingBytes(fd, int64_t(st.st_size)));
}

FileRecordingBytes::~FileRecordingBytes() { ::close(fd_); }

std::size_t FileRecordingBytes::readAt(int64_t offset, void* to, std::size_t count) {
    if (offset < 0 || offset >= size_) return 0;
    // A file that grows while it is read is read as it was when opened.
    count = std::min<std::size_t>(count, std::size_t(size_ - offset));
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, static_cast<char*>(to) + done, count - done,
                                    off_t(offset + int64_t(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

}  // namespace converter
