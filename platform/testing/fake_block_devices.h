#pragma once
// Test double: block devices described by the test, with files standing in
// for the cards. Records what was done to them, in order.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/devices/block_devices.h"
#include "platform/devices/fd_device_file.h"

namespace platform::testing {

class FakeBlockDevices : public BlockDevices {
public:
    std::vector<BlockDevice> devices;
    std::set<std::string> mountPointsWithFiles;
    // Mount points whose top folder cannot be listed.
    std::set<std::string> unlistedMountPoints;
    std::set<std::string> busyMountPoints;
    // Device name -> the file that stands in for it.
    std::map<std::string, std::string> backingFiles;
    std::map<std::string, OpenError> openErrors;
    // Refusals of the read-only look (openForReading).
    std::map<std::string, OpenError> lookErrors;
    // Devices the kernel keeps read-only once opened (BLKROGET), whatever
    // the listing says.
    std::set<std::string> readOnlyWhenOpen;
    // "list", "unmount <mount point>", "look <name>" (opened for reading),
    // "open <name>" (for writing), "write <bytes>", "sync",
    // "read <offset> <bytes>", "reread". Flushes may come from another
    // thread than the writes; read it once the write is over.
    std::vector<std::string> events;
    void record(std::string event) {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        events.push_back(std::move(event));
    }
    // Runs after each successful sync: a test changes the card here.
    std::function<void()> afterSync;
    // Runs just before a device is opened: a test swaps the card here.
    std::function<void()> beforeOpen;
    // Runs before each write, on the thread that writes.
    std::function<void()> beforeWrite;
    // Runs before each read of a card, on the thread that reads.
    std::function<void()> beforeRead;

    std::vector<BlockDevice> list() override {
        record("list");
        return devices;
    }
    RootListing listRoot(const std::string& mountPoint) override {
        if (unlistedMountPoints.count(mountPoint)) return RootListing::Unlisted;
        return mountPointsWithFiles.count(mountPoint) ? RootListing::HoldsEntries : RootListing::Empty;
    }
    bool unmount(const MountedFilesystem& filesystem, std::string* reason) override {
        record("unmount " + filesystem.mountPoint);
        if (busyMountPoints.count(filesystem.mountPoint)) {
            if (reason) *reason = "занят";
            return false;
        }
        for (auto& d : devices)
            std::erase_if(d.mounts, [&](const MountedFilesystem& m) { return m.mountPoint == filesystem.mountPoint; });
        return true;
    }
    std::unique_ptr<DeviceFile> openForWriting(const BlockDevice& device, OpenError* error,
                                               std::string* reason) override {
        if (beforeOpen) beforeOpen();
        record("open " + device.name);
        if (auto e = openErrors.find(device.name); e != openErrors.end()) {
            *error = e->second;
            if (reason) *reason = "refused by the test";
            return nullptr;
        }
        if (readOnlyWhenOpen.count(device.name)) {
            *error = OpenError::ReadOnly;
            return nullptr;
        }
        return openBacking(device, O_RDWR, error);
    }
    std::unique_ptr<DeviceFile> openForReading(const BlockDevice& device, bool, OpenError* error,
                                               std::string* reason) override {
        record("look " + device.name);
        if (auto e = lookErrors.find(device.name); e != lookErrors.end()) {
            *error = e->second;
            if (reason) *reason = "refused by the test";
            return nullptr;
        }
        return openBacking(device, O_RDONLY, error);
    }

private:
    std::mutex eventsMutex_;

    std::unique_ptr<DeviceFile> openBacking(const BlockDevice& device, int flags, OpenError* error) {
        const auto file = backingFiles.find(device.name);
        const int fd = file == backingFiles.end() ? -1 : ::open(file->second.c_str(), flags | O_CLOEXEC);
        if (fd < 0) {
            *error = OpenError::NotFound;
            return nullptr;
        }
        *error = OpenError::None;
        return std::make_unique<Recording>(*this, fd, device.name);
    }

    class Recording : public FdDeviceFile {
    public:
        Recording(FakeBlockDevices& owner, int fd, std::string name)
            : FdDeviceFile(fd), owner_(owner), name_(std::move(name)) {}
        bool write(const void* data, std::size_t size, int* error) override {
            if (owner_.beforeWrite) owner_.beforeWrite();
            owner_.record("write " + std::to_string(size));
            return FdDeviceFile::write(data, size, error);
        }
        bool sync(int* error) override {
            owner_.record("sync");
            const bool ok = FdDeviceFile::sync(error);
            if (ok && owner_.afterSync) owner_.afterSync();
            return ok;
        }
        bool readUncached(uint64_t offset, void* data, std::size_t size, int* error) override {
            if (owner_.beforeRead) owner_.beforeRead();
            owner_.record("read " + std::to_string(offset) + " " + std::to_string(size));
            return FdDeviceFile::readUncached(offset, data, size, error);
        }
        void rereadPartitions() override { owner_.record("reread"); }
        bool readOnly() override { return owner_.readOnlyWhenOpen.count(name_) > 0; }

    private:
        FakeBlockDevices& owner_;
        std::string name_;
    };
};

}  // namespace platform::testing
