/*
 * Opens a path for reading with two checks: stat on the path, then fstat on the descriptor
 * actually opened, and only what accepted() allows gets past both. Open records the size, kind and
 * times; read and readAll move the file position, readUpTo and readAt use pread and leave it
 * alone, and unchangedSinceOpen compares a fresh fstat with the recorded values. stream() wraps
 * the same descriptor on demand, which is why close() closes through the stream when there is one.
 */
#include "platform/files/input_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {

namespace {

// A regular file is taken for either kind; a block device only for RegularOrBlockDevice.
bool accepted(mode_t mode, InputKind kind) {
    if (S_ISREG(mode)) return true;
    return kind == InputKind::RegularOrBlockDevice && S_ISBLK(mode);
}

}  // namespace

std::string NotRegularFileText(const std::string& path) {
    return "Файл " + path + " - не обычный файл";
}

InputFile::InputFile(InputFile&& other) noexcept { *this = std::move(other); }

// The other object is left with fd -1 and no stream, so its destructor closes nothing; its
// problem, times and size are copied.
InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        stream_ = std::exchange(other.stream_, nullptr);
        size_ = other.size_;
        blockDevice_ = other.blockDevice_;
        refusedFolder_ = other.refusedFolder_;
        modified_ = other.modified_;
        changed_ = other.changed_;
        problem_ = other.problem_;
        errno_ = other.errno_;
    }
    return *this;
}

InputFile InputFile::Open(const std::string& path, InputKind kind) {
    InputFile f;
    // No path reaching this holds an open descriptor: either none was opened yet or close() ran
    // first.
    auto refuse = [&](Problem problem, int err) {
        f.problem_ = problem;
        f.errno_ = err;
        return std::move(f);
    };
    // A look before opening spares devices whose open has effects of its own
    // (a tape rewinding, a modem line); the check that counts is on the
    // descriptor below.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return refuse(errno == ENOENT || errno == ENOTDIR ? Problem::NotFound : Problem::CannotOpen,
                      errno);
    if (!accepted(st.st_mode, kind)) {
        f.refusedFolder_ = S_ISDIR(st.st_mode);
        return refuse(Problem::NotAccepted, 0);
    }

    // O_NONBLOCK: a FIFO swapped in after the look opens at once instead of
    // waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Here only ENOENT becomes NotFound; ENOTDIR, which the stat above maps to NotFound, becomes
    // CannotOpen.
    if (fd < 0) return refuse(errno == ENOENT ? Problem::NotFound : Problem::CannotOpen, errno);
    f.fd_ = fd;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        f.close();
        return refuse(Problem::CannotOpen, err);
    }
    if (!accepted(st.st_mode, kind)) {
        f.close();
        f.refusedFolder_ = S_ISDIR(st.st_mode);
        return refuse(Problem::NotAccepted, 0);
    }
    f.modified_ = st.st_mtim;
    f.changed_ = st.st_ctim;
    // Regular files and disks do not block; plain reads from here on.
    const int flags = fcntl(fd, F_GETFL);
    // If F_GETFL fails, the descriptor simply stays non-blocking.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    f.blockDevice_ = S_ISBLK(st.st_mode);
    if (f.blockDevice_) {
        uint64_t bytes = 0;
        if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            const int err = errno;
            f.close();
            return refuse(Problem::CannotOpen, err);
        }
        f.size_ = bytes;
    } else {
        // A negative st_size is taken as 0.
        f.size_ = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    }
    return f;
}

std::ptrdiff_t InputFile::read(void* to, std::size_t size) {
    if (fd_ < 0) return -1;
    auto* bytes = static_cast<char*>(to);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd_, bytes + got, size - got);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            errno_ = errno;
            return -1;
        }
    }
    return std::ptrdiff_t(got);
}

// Unlike read(), a failure here leaves systemError() unchanged.
std::ptrdiff_t InputFile::readUpTo(uint64_t offset, void* to, std::size_t size) const {
    if (fd_ < 0) return -1;
    auto* bytes = static_cast<char*>(to);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd_, bytes + got, size - got, off_t(offset + got));
        if (n > 0) {
            got += std::size_t(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return std::ptrdiff_t(got);
}

bool InputFile::readAt(uint64_t offset, void* to, std::size_t size) const {
    return readUpTo(offset, to, size) == std::ptrdiff_t(size);
}

bool InputFile::unchangedSinceOpen() const {
    struct stat now {};
    if (fd_ < 0 || fstat(fd_, &now) != 0) return false;
    const auto same = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // A block device's size is its capacity, which st_size does not hold.
    return (blockDevice_ || uint64_t(now.st_size > 0 ? now.st_size : 0) == size_) &&
           same(now.st_mtim, modified_) && same(now.st_ctim, changed_);
}

InputFile::ReadAllResult InputFile::readAll(std::string* out, std::size_t limit) {
    out->clear();
    if (fd_ < 0) return ReadAllResult::ReadFailed;
    if (size_ > limit) return ReadAllResult::TooLarge;
    // The size may have changed since the open: read one byte past the limit
    // to notice, never more.
    out->resize(size_ < limit ? std::size_t(size_) + 1 : limit + 1);
    std::size_t got = 0;
    for (;;) {
        const std::ptrdiff_t n = read(out->data() + got, out->size() - got);
        if (n < 0) {
            out->clear();
            return ReadAllResult::ReadFailed;
        }
        got += std::size_t(n);
        // A short count from read() means end of file, since read() returns fewer bytes only
        // there.
        if (got < out->size()) break;
        // Only reachable once the buffer is limit + 1 bytes and filled, e.g. size_ 1000 = limit
        // and 1001 bytes read.
        if (got > limit) {
            out->clear();
            return ReadAllResult::TooLarge;
        }
        out->resize(std::min(limit + 1, out->size() * 2));
    }
    out->resize(got);
    return ReadAllResult::Ok;
}

std::FILE* InputFile::stream() {
    // Made once and then reused; it shares the descriptor and its position with read(). If fdopen
    // fails, null comes back and the descriptor stays usable.
    if (!stream_ && fd_ >= 0) stream_ = fdopen(fd_, "rb");
    return stream_;
}

void InputFile::close() {
    // fclose also closes the descriptor, so exactly one of the two closes it.
    if (stream_) std::fclose(stream_);
    else if (fd_ >= 0) ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
}

}  // namespace platform
