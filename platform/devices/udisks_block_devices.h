#pragma once
// Block devices for a desktop user without raw disk rights: listing as the
// direct path does, but unmounting, opening and rescanning a card through
// udisks2 on the system bus, whose authorization agent asks for a password
// where the system's policy wants one. The program itself never needs root.
#include <string>

#include "platform/devices/sysfs_block_devices.h"

namespace platform {

class UDisksBlockDevices : public BlockDevices {
public:
    explicit UDisksBlockDevices(std::string sysroot = {});

    std::vector<BlockDevice> list() override { return sysfs_.list(); }
    RootListing listRoot(const std::string& mountPoint) override { return sysfs_.listRoot(mountPoint); }
    bool unmount(const MountedFilesystem& filesystem, std::string* reason) override;
    std::unique_ptr<DeviceFile> openForWriting(const BlockDevice& device, OpenError* error,
                                               std::string* reason) override;
    std::unique_ptr<DeviceFile> openForReading(const BlockDevice& device, bool mayAsk, OpenError* error,
                                               std::string* reason) override;

private:
    std::unique_ptr<DeviceFile> open(const BlockDevice& device, bool write, bool mayAsk, OpenError* error,
                                     std::string* reason);

    SysfsBlockDevices sysfs_;
};

// Takes the direct path wherever the process may act itself (root; the
// device writable for the user, e.g. group "disk") and udisks2 otherwise.
class SystemBlockDevices : public BlockDevices {
public:
    explicit SystemBlockDevices(std::string sysroot = {});

    std::vector<BlockDevice> list() override { return direct_.list(); }
    RootListing listRoot(const std::string& mountPoint) override { return direct_.listRoot(mountPoint); }
    bool unmount(const MountedFilesystem& filesystem, std::string* reason) override;
    std::unique_ptr<DeviceFile> openForWriting(const BlockDevice& device, OpenError* error,
                                               std::string* reason) override;
    std::unique_ptr<DeviceFile> openForReading(const BlockDevice& device, bool mayAsk, OpenError* error,
                                               std::string* reason) override;

private:
    bool direct(const BlockDevice& device, int access) const;

    SysfsBlockDevices direct_;
    UDisksBlockDevices udisks_;
};

// The udisks2 object of a kernel device name ("sdb1", "dm-0").
std::string UDisksObjectPath(const std::string& name);

}  // namespace platform
