#pragma once
// The direct path: devices from sysfs, mounts from the mount table, swap
// from /proc/swaps, and the kernel's own calls (umount2, an O_EXCL open,
// a read-only open, BLKRRPART). Every path is read below a root folder, "" for the machine
// itself, so that tests (and `--sysroot`) present a prepared tree.
#include <string>

#include "platform/block_devices.h"

namespace platform {

class SysfsBlockDevices : public BlockDevices {
public:
    explicit SysfsBlockDevices(std::string sysroot = {});

    std::vector<BlockDevice> list() override;
    bool rootHoldsEntries(const std::string& mountPoint) override;
    bool unmount(const MountedFilesystem& filesystem, std::string* reason) override;
    std::unique_ptr<DeviceFile> openForWriting(const BlockDevice& device, OpenError* error,
                                               std::string* reason) override;
    std::unique_ptr<DeviceFile> openForReading(const BlockDevice& device, OpenError* error,
                                               std::string* reason) override;

    // Where a path of the machine lies in the tree read.
    std::string underRoot(const std::string& path) const { return sysroot_ + path; }

private:
    std::string sysroot_;
};

// Mount points of a mount table in /proc/self/mountinfo form, keyed by the
// "major:minor" number of what is mounted.
struct MountEntry {
    std::string devNumber;
    std::string mountPoint;
    std::string source;  // what was mounted: "/dev/sdb1"
};
std::vector<MountEntry> ParseMountInfo(const std::string& text);

}  // namespace platform
