#pragma once
// Whole block devices of the machine (disks, card readers), their partitions
// and mounts, and the few things the loader does to a card: unmount its
// filesystems and open it for writing. One implementation reads sysfs and
// calls the kernel directly, one asks udisks2 for the rights a desktop user
// lacks; tests use a double.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A filesystem mounted from a device, one of its partitions or a device
// built on them (device-mapper, RAID).
struct MountedFilesystem {
    std::string device;      // kernel name of what is mounted: "sdb1"
    std::string mountPoint;  // as the mount table says: "/media/user/CARD"
};

struct BlockDevice {
    std::string name;        // kernel name: "sdb", "mmcblk0"
    std::string path;        // device path: "/dev/sdb"
    uint64_t sectors = 0;    // size in 512-byte sectors; 0 without media
    bool removable = false;  // the kernel's removable-media flag
    std::string transport;   // "usb", "mmc", "ata", "nvme", "virtio", "scsi" or empty
    bool readOnly = false;   // lock switch or read-only device
    std::string vendor;
    std::string model;
    std::string serial;
    std::vector<std::string> partitions;      // kernel names, in the device's order
    std::vector<std::string> holders;         // devices built on it or its partitions
    std::vector<MountedFilesystem> mounts;    // of the device, its partitions and holders
    bool swap = false;                        // active swap on any of them

    bool mediaPresent() const { return sectors > 0; }
};

// Why a device could not be opened.
enum class OpenError {
    None,
    NotFound,      // the device node is gone
    Busy,          // mounted, or another program holds it open exclusively
    NotPermitted,  // the user may not, and nobody could open it on the user's behalf
    ReadOnly,      // write-protected
    Failed,
};

// A whole device opened for writing, exclusively, or for reading. Writes go
// on from where the last one ended, starting at sector 0.
class DeviceFile {
public:
    virtual ~DeviceFile() = default;
    // Writes all of data; false with *error set (an errno value) otherwise.
    virtual bool write(const void* data, std::size_t size, int* error) = 0;
    // Waits until what was written has reached the device.
    virtual bool sync(int* error) = 0;
    // Reads from the device itself, not from the system's cache of it.
    virtual bool readUncached(uint64_t offset, void* data, std::size_t size, int* error) = 0;
    // Lets the system read the partition table afresh (the card now holds
    // an image, not a filesystem). Its outcome is not reported.
    virtual void rereadPartitions() = 0;
};

class BlockDevices {
public:
    virtual ~BlockDevices() = default;
    // Every whole device the system knows, in no particular order.
    virtual std::vector<BlockDevice> list() = 0;
    // True when the root folder of a mounted filesystem holds any entry.
    virtual bool rootHoldsEntries(const std::string& mountPoint) = 0;
    // Unmounts one filesystem; false with a reason when it stays mounted.
    virtual bool unmount(const MountedFilesystem& filesystem, std::string* reason) = 0;
    // Opens the whole device for writing, exclusively: a mounted device or
    // one that another writer holds is refused.
    virtual std::unique_ptr<DeviceFile> openForWriting(const BlockDevice& device, OpenError* error,
                                                       std::string* reason) = 0;
    // Opens the whole device for reading only (a card read back into an
    // image); it may be mounted or write-protected. Writes to it fail.
    virtual std::unique_ptr<DeviceFile> openForReading(const BlockDevice& device, OpenError* error,
                                                       std::string* reason) = 0;
};

// Natural order of device names: "sdb" < "sdc" < "sdaa", "mmcblk2" < "mmcblk10".
bool DeviceNameLess(const std::string& a, const std::string& b);

}  // namespace platform
