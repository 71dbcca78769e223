#include "platform/devices/fd_device_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/devices/device_content.h"

namespace platform {

namespace {

constexpr std::size_t kAlign = 4096;
constexpr std::size_t kDirectChunk = 4 << 20;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

bool preadAll(int fd, uint64_t offset, uint8_t* out, std::size_t size, int* error) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        if (got == 0) {
            *error = EIO;  // the device ended before the image did
            return false;
        }
        out += got;
        offset += uint64_t(got);
        size -= std::size_t(got);
    }
    return true;
}

}  // namespace

FdDeviceFile::FdDeviceFile(int fd, std::function<void(int)> reread) : fd_(fd), reread_(std::move(reread)) {}

FdDeviceFile::~FdDeviceFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool FdDeviceFile::write(const void* data, std::size_t size, int* error) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd_, p, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        if (put == 0) {
            *error = ENOSPC;
            return false;
        }
        p += put;
        size -= std::size_t(put);
    }
    return true;
}

bool FdDeviceFile::sync(int* error) {
    while (::fdatasync(fd_) != 0) {
        if (errno == EINTR) continue;
        // Character devices such as /dev/full cannot be synced and hold
        // nothing to sync; anything else that refuses has lost data.
        if (errno == EINVAL || errno == EROFS) {
            struct stat st {};
            if (::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode)) return true;
        }
        *error = errno;
        return false;
    }
    return true;
}

bool FdDeviceFile::readUncached(uint64_t offset, void* data, std::size_t size, int* error) {
    const int flags = ::fcntl(fd_, F_GETFL);
    bool read = false;
    if (directWorks_) read = readDirect(offset, data, size, error);
    if (!read && !directWorks_) read = readAfterDroppingCache(offset, data, size, error);
    // Writes that come after a look at the card go through the cache as
    // before: direct writes would want aligned buffers.
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags);
    return read;
}

bool FdDeviceFile::readDirect(uint64_t offset, void* data, std::size_t size, int* error) {
    // O_DIRECT wants aligned offsets, lengths and buffers: read the aligned
    // span around the request into a buffer of its own.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || (!(flags & O_DIRECT) && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) != 0)) {
        directWorks_ = false;
        return false;
    }
    auto* out = static_cast<uint8_t*>(data);
    while (size > 0) {
        const uint64_t start = offset / kAlign * kAlign;
        const std::size_t skip = std::size_t(offset - start);
        const std::size_t want = std::min(size, kDirectChunk - skip);
        const std::size_t span = (skip + want + kAlign - 1) / kAlign * kAlign;
        // Whole aligned spans into an aligned buffer (a card read into an
        // image) go straight to the caller, without a copy.
        const bool inPlace = skip == 0 && want == span && reinterpret_cast<uintptr_t>(out) % kAlign == 0;
        void* raw = inPlace ? out : nullptr;
        if (!inPlace && ::posix_memalign(&raw, kAlign, span) != 0) {
            *error = ENOMEM;
            return false;
        }
        std::unique_ptr<void, FreeDeleter> buffer(inPlace ? nullptr : raw);
        ssize_t got;
        do {
            got = ::pread(fd_, raw, span, static_cast<off_t>(start));
        } while (got < 0 && errno == EINTR);
        if (got < 0 && errno == EINVAL) {
            // The filesystem under a file, or the device, does not do direct
            // reads of this shape: drop the cache and read normally.
            ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
            directWorks_ = false;
            return false;
        }
        if (got < 0) {
            *error = errno;
            return false;
        }
        if (std::size_t(got) < skip + want) {
            // A short read at the end of the device: the rest is read plainly.
            if (std::size_t(got) > skip) {
                const std::size_t have = std::size_t(got) - skip;
                if (!inPlace) std::memcpy(out, static_cast<uint8_t*>(raw) + skip, have);
                out += have;
                offset += have;
                size -= have;
            }
            // Direct reads go on working for the rest of the device.
            ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
            ::posix_fadvise(fd_, off_t(offset), off_t(size), POSIX_FADV_DONTNEED);
            return preadAll(fd_, offset, out, size, error);
        }
        if (!inPlace) std::memcpy(out, static_cast<uint8_t*>(raw) + skip, want);
        out += want;
        offset += want;
        size -= want;
    }
    return true;
}

bool FdDeviceFile::readAfterDroppingCache(uint64_t offset, void* data, std::size_t size, int* error) {
    if (!cacheDropped_) {
        // Everything was synced before the read-back: the clean pages can go,
        // and the reads that follow come from the device.
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
        ::ioctl(fd_, BLKFLSBUF, 0);
        cacheDropped_ = true;
    }
    return preadAll(fd_, offset, static_cast<uint8_t*>(data), size, error);
}

bool FdDeviceFile::writeAt(uint64_t offset, const void* data, std::size_t size, int* error) {
    // Past the cache where the device takes it: the write is on the device
    // once it returns, without flushing everything else.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (writeDirectWorks_ && offset % 512 == 0 && size % 512 == 0 && flags >= 0 &&
        ((flags & O_DIRECT) || ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0)) {
        void* raw = nullptr;
        if (::posix_memalign(&raw, kAlign, size) != 0) {
            *error = ENOMEM;
            return false;
        }
        std::unique_ptr<void, FreeDeleter> buffer(raw);
        std::memcpy(raw, data, size);
        ssize_t put;
        do {
            put = ::pwrite(fd_, raw, size, static_cast<off_t>(offset));
        } while (put < 0 && errno == EINTR);
        ::fcntl(fd_, F_SETFL, flags);
        if (put == ssize_t(size)) return true;
        if (put >= 0 || errno != EINVAL) {
            *error = put < 0 ? errno : EIO;
            return false;
        }
        writeDirectWorks_ = false;  // the device or filesystem wants other shapes
    }
    const auto* p = static_cast<const uint8_t*>(data);
    const std::size_t whole = size;
    while (size > 0) {
        const ssize_t put = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        if (put == 0) {
            *error = ENOSPC;
            return false;
        }
        p += put;
        offset += uint64_t(put);
        size -= std::size_t(put);
    }
    return whole == 0 || sync(error);
}

void FdDeviceFile::dropCache() {
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode)) ::ioctl(fd_, BLKFLSBUF, 0);
}

std::size_t FdDeviceFile::logicalBlockSize() {
    struct stat st {};
    int size = 0;
    if (::fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode) && ::ioctl(fd_, BLKSSZGET, &size) == 0 && size >= 512 &&
        size <= 65536 && (size & (size - 1)) == 0)
        return std::size_t(size);
    return 512;
}

bool FdDeviceFile::isBlockDevice() {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode);
}

void FdDeviceFile::rereadPartitions() {
    if (reread_) reread_(fd_);
}

bool FdDeviceFile::readOnly() {
    struct stat st {};
    int flag = 0;
    return ::fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode) && ::ioctl(fd_, BLKROGET, &flag) == 0 && flag != 0;
}

DeviceContent FdDeviceFile::probeContent() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        DeviceContent unknown;
        unknown.unreadable = true;
        return unknown;
    }
    // An empty file stands in for a card in tests: nothing is on it.
    if (!S_ISBLK(st.st_mode) && !(S_ISREG(st.st_mode) && st.st_size > 0)) return {};
    // libblkid reads with buffers of its own, which direct reads refuse, and
    // moves the file's position, from where the writes go on.
    const int flags = ::fcntl(fd_, F_GETFL);
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (flags >= 0 && (flags & O_DIRECT)) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
    DeviceContent content = ProbeDeviceContent(fd_);
    if (flags >= 0 && (flags & O_DIRECT)) ::fcntl(fd_, F_SETFL, flags);
    if (position >= 0) ::lseek(fd_, position, SEEK_SET);
    return content;
}

bool ParseDevNumber(const std::string& text, unsigned long* number) {
    unsigned major = 0, minor = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u:%u%c", &major, &minor, &end) != 2) return false;
    *number = makedev(major, minor);
    return true;
}

bool IsJudgedDevice(int fd, const BlockDevice& judged, std::string* reason) {
    unsigned long expected = 0;
    if (!ParseDevNumber(judged.devNumber, &expected)) {
        if (reason) *reason = judged.path + ": номер устройства неизвестен";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
        if (reason) *reason = judged.path + " не является блочным устройством";
        return false;
    }
    if (st.st_rdev != expected) {
        if (reason)
            *reason = judged.path + " - другое устройство (" + std::to_string(major(st.st_rdev)) + ":" +
                      std::to_string(minor(st.st_rdev)) + ", а не " + judged.devNumber + ")";
        return false;
    }
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0 || bytes != judged.sectors * 512) {
        if (reason)
            *reason = judged.path + ": размер " + std::to_string(bytes / 512) + " секторов, а не " +
                      std::to_string(judged.sectors);
        return false;
    }
    return true;
}

void RereadPartitionTable(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) return;
    ::ioctl(fd, BLKRRPART, 0);
}

}  // namespace platform
