#pragma once
// A device opened for writing as a file descriptor: the direct path opens it
// itself, udisks2 hands one over. Also what tests write to, with files and
// /dev/full standing in for cards.
#include <functional>

#include "platform/devices/block_devices.h"

namespace platform {

class FdDeviceFile : public DeviceFile {
public:
    // Takes ownership of fd. rereadPartitions calls `reread` with the fd.
    explicit FdDeviceFile(int fd, std::function<void(int fd)> reread = {});
    ~FdDeviceFile() override;
    FdDeviceFile(const FdDeviceFile&) = delete;
    FdDeviceFile& operator=(const FdDeviceFile&) = delete;

    bool write(const void* data, std::size_t size, int* error) override;
    bool sync(int* error) override;
    bool readUncached(uint64_t offset, void* data, std::size_t size, int* error) override;
    bool writeAt(uint64_t offset, const void* data, std::size_t size, int* error) override;
    // BLKFLSBUF on a block device, and the pages of a file given up.
    void dropCache() override;
    std::size_t logicalBlockSize() override;
    bool isBlockDevice() override;
    void rereadPartitions() override;
    // BLKROGET on a block device; false for anything else.
    bool readOnly() override;
    // What libblkid finds on a block device or an image file; nothing on
    // anything else (a character device such as /dev/full).
    DeviceContent probeContent() override;

    int fd() const { return fd_; }

private:
    bool readDirect(uint64_t offset, void* data, std::size_t size, int* error);
    bool readAfterDroppingCache(uint64_t offset, void* data, std::size_t size, int* error);

    int fd_;
    std::function<void(int)> reread_;
    // Reads past the cache with O_DIRECT until the device or file refuses it.
    bool directWorks_ = true;
    bool cacheDropped_ = false;
    bool writeDirectWorks_ = true;
};

// BLKRRPART on a whole device; quietly nothing on anything else.
void RereadPartitionTable(int fd);

// The major:minor number "8:16" as the kernel's device number; false when
// the text is none.
bool ParseDevNumber(const std::string& text, unsigned long* number);

// Whether fd is the device as judged: a block device of its device number
// and of its size. False with the reason otherwise.
bool IsJudgedDevice(int fd, const BlockDevice& judged, std::string* reason);

}  // namespace platform
