#pragma once
// A device opened for writing as a file descriptor: the direct path opens it
// itself, udisks2 hands one over. Also what tests write to, with files and
// /dev/full standing in for cards.
#include <functional>

#include "platform/block_devices.h"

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
    void rereadPartitions() override;

    int fd() const { return fd_; }

private:
    bool readDirect(uint64_t offset, void* data, std::size_t size, int* error);
    bool readAfterDroppingCache(uint64_t offset, void* data, std::size_t size, int* error);

    int fd_;
    std::function<void(int)> reread_;
    // Reads past the cache with O_DIRECT until the device or file refuses it.
    bool directWorks_ = true;
    bool cacheDropped_ = false;
};

// BLKRRPART on a whole device; quietly nothing on anything else.
void RereadPartitionTable(int fd);

}  // namespace platform
