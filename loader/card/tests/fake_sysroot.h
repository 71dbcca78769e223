#pragma once
// A prepared machine for the block device service: a sysfs tree, a mount
// table, /proc/swaps and device nodes below one scratch folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace loader::card::testing {

// Where sysfs places devices on the buses the tests use.
inline const char* const kUsbBus = "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0";
inline const char* const kMmcBus = "platform/fe310000.mmc/mmc_host/mmc0/mmc0:aaaa";
inline const char* const kSataBus = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
inline const char* const kVirtual = "virtual";

class FakeSysroot {
public:
    explicit FakeSysroot(std::filesystem::path root) : root_(std::move(root)) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "sys/block");
        std::filesystem::create_directories(root_ / "proc/self");
        std::filesystem::create_directories(root_ / "dev");
        writeTables();
    }
    ~FakeSysroot() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string root() const { return root_.string(); }

    struct Disk {
        std::string name;
        uint64_t sectors = 4096000;
        bool removable = true;
        std::string bus = kUsbBus;
        std::string devNumber;  // "8:16"
        std::string vendor = "Generic";
        std::string model = "SD Reader";
        std::string serial = "000001";
        bool readOnly = false;
        std::string mmcType = "SD";  // on the MMC bus: what the card says it is
    };

    void addDisk(const Disk& d) {
        const auto folder = deviceFolder(d.name, d.bus);
        std::filesystem::create_directories(folder / "holders");
        put(folder / "size", std::to_string(d.sectors));
        put(folder / "removable", d.removable ? "1" : "0");
        put(folder / "ro", d.readOnly ? "1" : "0");
        put(folder / "dev", d.devNumber);
        if (d.bus != kVirtual) {
            std::filesystem::create_directories(folder / "device");
            put(folder / "device/vendor", d.vendor + "  ");
            put(folder / "device/model", d.model);
            put(folder / "device/serial", d.serial);
            if (d.bus == kMmcBus || d.name.rfind("mmcblk", 0) == 0) put(folder / "device/type", d.mmcType);
        }
        std::filesystem::remove(root_ / "sys/block" / d.name);
        std::filesystem::create_directory_symlink(
            std::filesystem::path("../devices") / d.bus / "block" / d.name, root_ / "sys/block" / d.name);
    }
    void setSectors(const std::string& disk, uint64_t sectors) {
        put(root_ / "sys/block" / disk / "size", std::to_string(sectors));
    }
    void removeDisk(const std::string& disk) { std::filesystem::remove(root_ / "sys/block" / disk); }
    // A value of a disk's folder ("ro", "device/type") gone or replaced.
    void removeValue(const std::string& disk, const std::string& value) {
        std::filesystem::remove(root_ / "sys/block" / disk / value);
    }
    void setValue(const std::string& disk, const std::string& value, const std::string& text) {
        put(root_ / "sys/block" / disk / value, text);
    }
    void addPartition(const std::string& disk, const std::string& part, const std::string& devNumber) {
        const auto folder = root_ / "sys/block" / disk / part;
        std::filesystem::create_directories(folder / "holders");
        put(folder / "partition", "1");
        put(folder / "dev", devNumber);
        put(folder / "size", "2048");
    }
    // holder (a device-mapper device) is built on `of`, a disk or "disk/part".
    void addHolder(const std::string& of, const std::string& holder, const std::string& devNumber) {
        addDisk({.name = holder, .sectors = 1000, .removable = false, .bus = kVirtual, .devNumber = devNumber});
        put(root_ / "sys/block" / of / "holders" / holder, "");
    }
    void mount(const std::string& devNumber, const std::string& mountPoint, const std::string& source) {
        mounts_.push_back(std::to_string(100 + mounts_.size()) + " 1 " + devNumber + " / " + mountPoint +
                          " rw,relatime shared:1 - vfat " + source + " rw");
        writeTables();
    }
    // Mount table lines before the tree's own, e.g. to make it long.
    void mountTableLines(const std::string& lines) {
        extraMounts_ = lines;
        writeTables();
    }
    void swap(const std::string& file) {
        swaps_.push_back(file + " partition 1048572 0 -2");
        writeTables();
    }
    // The device node: a link to a real node (a loop device) or any file.
    void deviceNode(const std::string& name, const std::string& target) {
        std::filesystem::remove(root_ / "dev" / name);
        std::filesystem::create_symlink(target, root_ / "dev" / name);
    }
    // A folder of the machine below the root, e.g. a mount point.
    std::filesystem::path at(const std::string& path) const { return root_ / path.substr(1); }

private:
    std::filesystem::path deviceFolder(const std::string& name, const std::string& bus) const {
        return root_ / "sys/devices" / bus / "block" / name;
    }
    static void put(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text << '\n';
    }
    void writeTables() {
        std::ofstream info(root_ / "proc/self/mountinfo", std::ios::trunc);
        info << "22 1 0:21 / /proc rw - proc proc rw\n" << extraMounts_;
        for (const auto& m : mounts_) info << m << '\n';
        std::ofstream swaps(root_ / "proc/swaps", std::ios::trunc);
        swaps << "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
        for (const auto& s : swaps_) swaps << s << '\n';
    }

    std::filesystem::path root_;
    std::vector<std::string> mounts_;
    std::vector<std::string> swaps_;
    std::string extraMounts_;
};

// A scratch folder unique to this process and test.
inline std::filesystem::path ScratchFolder(const std::string& what) {
    return std::filesystem::temp_directory_path() /
           ("card_tests_" + std::to_string(::getpid()) + "_" + what);
}

}  // namespace loader::card::testing
