#pragma once
// The direct path: devices from sysfs, mounts from the mount table, swap
// from /proc/swaps, and the kernel's own calls (umount2, an O_EXCL open,
// BLKRRPART). Every path is read below a root folder, "" for the machine
// itself, so that tests (and `--sysroot`) present a prepared tree; nothing
// read or acted on lies outside that folder (platform/devices/confined_root.h).
#include <string>

#include "platform/devices/block_devices.h"
#include "platform/devices/confined_root.h"

namespace platform {

class SysfsBlockDevices : public BlockDevices {
public:
    explicit SysfsBlockDevices(std::string sysroot = {});

    std::vector<BlockDevice> list() override;
    RootListing listRoot(const std::string& mountPoint) override;
    bool unmount(const MountedFilesystem& filesystem, std::string* reason) override;
    std::unique_ptr<DeviceFile> openForWriting(const BlockDevice& device, OpenError* error,
                                               std::string* reason) override;
    std::unique_ptr<DeviceFile> openForReading(const BlockDevice& device, bool mayAsk, OpenError* error,
                                               std::string* reason) override;

    // Where a path of the machine lies in the tree read.
    std::string underRoot(const std::string& path) const { return root_.underRoot(path); }
    const ConfinedRoot& root() const { return root_; }
    // False, with the reason, for a mount point that leads out of the tree.
    bool mountPointAllowed(const std::string& mountPoint, std::string* reason) const;

private:
    std::unique_ptr<DeviceFile> openNode(const BlockDevice& device, int flags, OpenError* error,
                                         std::string* reason);

    ConfinedRoot root_;
};

// What the loader reads whole at most: a mount table or swap list longer
// than this is not trusted (it may hide a system mount past the end).
constexpr std::size_t kMaxMountTable = 4 * 1024 * 1024;

// Mount points of a mount table in /proc/self/mountinfo form, keyed by the
// "major:minor" number of what is mounted.
struct MountEntry {
    std::string devNumber;
    std::string mountPoint;
    std::string source;  // what was mounted: "/dev/sdb1"
};
std::vector<MountEntry> ParseMountInfo(const std::string& text);

}  // namespace platform
