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
    std::string devNumber;   // the kernel's "major:minor" of the device: "8:16"
    uint64_t sectors = 0;    // size in 512-byte sectors; 0 without media
    bool removable = false;  // the kernel's removable-media flag
    std::string transport;   // "usb", "mmc", "ata", "nvme", "virtio", "scsi" or empty
    std::string mmcType;     // on the MMC bus: "SD", "MMC" (eMMC), "SDIO"; empty elsewhere
    bool readOnly = false;   // lock switch or read-only device
    std::string vendor;
    std::string model;
    std::string serial;
    std::vector<std::string> partitions;      // kernel names, in the device's order
    std::vector<std::string> holders;         // devices built on it or its partitions
    std::vector<MountedFilesystem> mounts;    // of the device, its partitions and holders
    bool swap = false;                        // active swap on any of them
    // Why the device could not be judged: a value the system did not give,
    // a mount table cut short. Such a device is never offered as a card.
    std::string unjudged;

    bool mediaPresent() const { return sectors > 0; }
};

// A filesystem the system's probing recognises on a device.
struct FoundFilesystem {
    int partition = 0;  // its number in the partition table; 0 on the whole device
    std::string type;   // "vfat", "ext4"
    std::string label;  // empty when it has none
};

// What a device holds at its start, as lsblk and udisks2 would see it.
struct DeviceContent {
    bool partitionTable = false;
    std::vector<FoundFilesystem> filesystems;  // the whole device first, then by partition
    bool unreadable = false;                   // the device could not be read to tell
};

// What the top folder of a mounted filesystem holds.
enum class RootListing {
    Empty,
    HoldsEntries,
    // It could not be listed, or its listing broke off: what it holds is
    // unknown, and the card writer takes it as holding files.
    Unlisted,
};

// Why a device could not be opened for writing.
enum class OpenError {
    None,
    NotFound,      // the device node is gone
    Busy,          // mounted, or another program holds it open exclusively
    NotPermitted,  // the user may not, and nobody could open it on the user's behalf
    ReadOnly,      // write-protected
    NotTheDevice,  // the node leads to another device than the one judged, or out of the tree read
    Failed,
};

// A whole device, opened for reading or, exclusively, for writing. Writes
// go on from where the last one ended, starting at sector 0.
class DeviceFile {
public:
    virtual ~DeviceFile() = default;
    // Writes all of data; false with *error set (an errno value) otherwise.
    virtual bool write(const void* data, std::size_t size, int* error) = 0;
    // Waits until what was written has reached the device.
    virtual bool sync(int* error) = 0;
    // Reads from the device itself, not from the system's cache of it.
    virtual bool readUncached(uint64_t offset, void* data, std::size_t size, int* error) = 0;
    // Writes all of data at offset and returns once it has reached the
    // device; the position sequential writes go on from stays where it was.
    // False with *error set otherwise.
    virtual bool writeAt(uint64_t offset, const void* data, std::size_t size, int* error) = 0;
    // Drops what the system caches of the device (synced first), so that
    // the reads that follow come from the card.
    virtual void dropCache() = 0;
    // The smallest unit the device writes (BLKSSZGET); 512 elsewhere.
    virtual std::size_t logicalBlockSize() = 0;
    // A block device, whose reported size may be a lie; a file standing in
    // for a card holds what it holds.
    virtual bool isBlockDevice() = 0;
    // Lets the system read the partition table afresh (the card now holds
    // an image, not a filesystem). Its outcome is not reported.
    virtual void rereadPartitions() = 0;
    // The kernel's read-only flag of the opened device (BLKROGET): a lock
    // switch, or a device the system will not write.
    virtual bool readOnly() = 0;
    // Filesystems and partition table found on the device.
    virtual DeviceContent probeContent() = 0;
};

class BlockDevices {
public:
    virtual ~BlockDevices() = default;
    // Every whole device the system knows, in no particular order.
    virtual std::vector<BlockDevice> list() = 0;
    // Lists the root folder of a mounted filesystem as the user running
    // the program may.
    virtual RootListing listRoot(const std::string& mountPoint) = 0;
    // Unmounts one filesystem; false with a reason when it stays mounted.
    virtual bool unmount(const MountedFilesystem& filesystem, std::string* reason) = 0;
    // Opens the whole device for writing, exclusively: a mounted device or
    // one that another writer holds is refused. What is opened must be the
    // device as judged (its device number and size), else NotTheDevice;
    // a device the kernel keeps read-only gives ReadOnly.
    virtual std::unique_ptr<DeviceFile> openForWriting(const BlockDevice& device, OpenError* error,
                                                       std::string* reason) = 0;
    // Opens the whole device for reading only, without claiming it, checked
    // as openForWriting checks it. Where only udisks2 could open it and that
    // would ask the user for a password, NotPermitted unless mayAsk.
    virtual std::unique_ptr<DeviceFile> openForReading(const BlockDevice& device, bool mayAsk, OpenError* error,
                                                       std::string* reason) = 0;
};

// Natural order of device names: "sdb" < "sdc" < "sdaa", "mmcblk2" < "mmcblk10".
bool DeviceNameLess(const std::string& a, const std::string& b);

}  // namespace platform
