/*
 * Lists the machine's block devices from /sys/block and ties each one to its partitions, the
 * devices stacked on them, its mounts and its swap. It also unmounts filesystems and opens device
 * nodes with checks. list() reads the mount table and /proc/swaps once per call, then matches
 * their entries to each device both by "major:minor" number and by /dev name. Every path goes
 * through underRoot, so a prepared tree can stand in for the machine. The openers report the kind
 * of failure through *error and, when reason is given, a text.
 */
#include "platform/sysfs_block_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/fd_device_file.h"

namespace platform {

namespace {

// sysfs and /proc files are small; nothing read here needs more.
constexpr std::size_t kMaxAttribute = 64 * 1024;
// The mount table and swap list can be far longer than one attribute, so they get a larger cap.
constexpr std::size_t kMaxTable = 4 * 1024 * 1024;

std::string readText(const std::string& path, std::size_t limit = kMaxAttribute) {
    // O_NONBLOCK keeps the open from waiting, for example on a FIFO placed in the tree; a file
    // that cannot be opened reads as empty text.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    // The text can grow past the limit by up to one buffer; the resize below trims it back.
    while (text.size() < limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // EINTR retries; any other error or end of file stops with what has been read so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fd);
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::string trimmed(std::string text) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// sysfs attributes end in a newline, which must be removed before comparing with "1" or a device
// number.
std::string attribute(const std::string& path) { return trimmed(readText(path)); }

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; DeviceNameLess gives a natural one, for example sda2 before
    // sda10.
    std::sort(names.begin(), names.end(), DeviceNameLess);
    return names;
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string linkTarget(const std::string& path) {
    char buffer[4096];
    // A failed read gives empty text, which transportOf treats as no bus.
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

// The bus a device hangs on, from where sysfs places it.
std::string transportOf(const std::string& name, const std::string& sysfsPath) {
    // A slash is added at each end so that a first or last component still matches the "/name"
    // patterns. The tests run in order, so a path holding both "/usb" and "/host" counts as usb.
    const std::string where = "/" + sysfsPath + "/";
    if (where.find("/usb") != std::string::npos) return "usb";
    // The kernel name prefix alone is also enough for mmc, nvme and virtio.
    if (where.find("/mmc_host/") != std::string::npos || name.rfind("mmcblk", 0) == 0) return "mmc";
    if (where.find("/nvme") != std::string::npos || name.rfind("nvme", 0) == 0) return "nvme";
    if (where.find("/virtio") != std::string::npos || name.rfind("vd", 0) == 0) return "virtio";
    if (where.find("/ata") != std::string::npos) return "ata";
    if (where.find("/host") != std::string::npos) return "scsi";
    return {};
}

// "\040" and friends in the mount table stand for spaces, tabs, newlines.
std::string unescapeOctal(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit((unsigned char)text[i + 1]) &&
            std::isdigit((unsigned char)text[i + 2]) && std::isdigit((unsigned char)text[i + 3])) {
            // "\040" gives 4*8+0 = 32, a space.
            out += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    // "/dev/sdb1" gives "sdb1"; a path without a slash comes back whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Compares names run by run, a run being a longest stretch of digits or of non-digits.
bool DeviceNameLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit((unsigned char)a[i]), db = std::isdigit((unsigned char)b[j]);
        std::size_t ei = i, ej = j;
        while (ei < a.size() && bool(std::isdigit((unsigned char)a[ei])) == da) ++ei;
        while (ej < b.size() && bool(std::isdigit((unsigned char)b[ej])) == db) ++ej;
        std::string ra = a.substr(i, ei - i), rb = b.substr(j, ej - j);
        // At the same position, a digit run sorts before a non-digit run.
        if (da != db) return da;  // digits before letters
        if (da) {
            // Numbers by value: strip leading zeros, then the longer is larger.
            const auto sa = ra.find_first_not_of('0'), sb = rb.find_first_not_of('0');
            const std::string va = sa == std::string::npos ? "" : ra.substr(sa);
            const std::string vb = sb == std::string::npos ? "" : rb.substr(sb);
            // Leading zeros are stripped first, so "007" equals "7" and the compare moves on,
            // while "10" beats "9" by length.
            if (va.size() != vb.size()) return va.size() < vb.size();
            if (va != vb) return va < vb;
        } else if (ra != rb) {
            // The kernel names its disks sda … sdz, then sdaa: shorter first.
            if (ra.size() != rb.size() && ra.substr(0, 2) == rb.substr(0, 2)) return ra.size() < rb.size();
            return ra < rb;
        }
        i = ei;
        j = ej;
    }
    // All runs were equal: the name with less left over is smaller, so "sda" comes before "sda1",
    // and equal names are not less.
    return a.size() - i < b.size() - j;
}

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, devNumber, root, mountPoint;
        // Lines with fewer than five fields are skipped.
        if (!(fields >> id >> parent >> devNumber >> root >> mountPoint)) continue;
        std::string field, source;
        // Skips the mount options and optional fields up to the "-" separator; the filesystem type
        // and the source follow it.
        while (fields >> field && field != "-") {}
        std::string fsType;
        fields >> fsType >> source;
        // A line without the separator leaves the source empty.
        mounts.push_back({devNumber, unescapeOctal(mountPoint), unescapeOctal(source)});
    }
    return mounts;
}

// Trailing slashes are dropped so underRoot never doubles a slash; "/" becomes "", the machine
// itself.
SysfsBlockDevices::SysfsBlockDevices(std::string sysroot) : sysroot_(std::move(sysroot)) {
    while (!sysroot_.empty() && sysroot_.back() == '/') sysroot_.pop_back();
}

std::vector<BlockDevice> SysfsBlockDevices::list() {
    const std::string sysBlock = underRoot("/sys/block");
    // Both tables are read once and shared by every device below.
    const auto mounts = ParseMountInfo(readText(underRoot("/proc/self/mountinfo"), kMaxTable));
    std::vector<std::string> swapFiles;
    {
        std::istringstream swaps(readText(underRoot("/proc/swaps"), kMaxTable));
        std::string line;
        // In /proc/swaps the first field of each line after the heading is the swap path, written
        // with the same octal escapes.
        std::getline(swaps, line);  // the heading
        while (std::getline(swaps, line)) {
            std::istringstream fields(line);
            std::string file;
            if (fields >> file) swapFiles.push_back(unescapeOctal(file));
        }
    }

    std::vector<BlockDevice> devices;
    for (const std::string& name : entries(sysBlock)) {
        const std::string base = sysBlock + "/" + name;
        BlockDevice d;
        d.name = name;
        d.path = "/dev/" + name;
        try {
            // A missing or non-numeric size makes stoull throw, and the size becomes 0.
            d.sectors = std::stoull(attribute(base + "/size"));
        } catch (...) {
            d.sectors = 0;
        }
        d.removable = attribute(base + "/removable") == "1";
        d.readOnly = attribute(base + "/ro") == "1";
        // Each /sys/block entry links into the device tree, and the link target tells the bus.
        d.transport = transportOf(name, linkTarget(base));
        d.vendor = attribute(base + "/device/vendor");
        // Each attribute falls back to the next name when the first is missing or empty.
        if (d.vendor.empty()) d.vendor = attribute(base + "/device/manfid");
        d.model = attribute(base + "/device/model");
        if (d.model.empty()) d.model = attribute(base + "/device/name");
        d.serial = attribute(base + "/device/serial");
        if (d.serial.empty()) d.serial = attribute(base + "/device/wwid");
        if (d.serial.empty()) d.serial = attribute(base + "/serial");

        // The device, its partitions and, through their holders, everything
        // built on them: a mount or swap on any of them is on this device.
        std::set<std::string> names{name};
        // Numbers are kept in "major:minor" text form, the same form as the mount table's third
        // field.
        std::set<std::string> numbers;
        if (auto n = attribute(base + "/dev"); !n.empty()) numbers.insert(n);
        std::vector<std::string> holderFolders{base + "/holders"};
        for (const std::string& part : entries(base)) {
            // Only a child folder with a regular "partition" file counts as a partition.
            if (!isFile(base + "/" + part + "/partition")) continue;
            d.partitions.push_back(part);
            names.insert(part);
            if (auto n = attribute(base + "/" + part + "/dev"); !n.empty()) numbers.insert(n);
            holderFolders.push_back(base + "/" + part + "/holders");
        }
        // holderFolders grows while it is walked, which makes this a breadth-first search over
        // stacked devices. names stops a device from being added twice, and the walk stops after
        // 256 folders.
        for (std::size_t k = 0; k < holderFolders.size() && k < 256; ++k) {
            for (const std::string& holder : entries(holderFolders[k])) {
                if (!names.insert(holder).second) continue;
                d.holders.push_back(holder);
                if (auto n = attribute(sysBlock + "/" + holder + "/dev"); !n.empty()) numbers.insert(n);
                holderFolders.push_back(sysBlock + "/" + holder + "/holders");
            }
        }
        for (const MountEntry& m : mounts) {
            const std::string source = baseName(m.source);
            if (numbers.count(m.devNumber)) {
                // Name the partition by its number where sysfs knows it.
                std::string which = m.source.rfind("/dev/", 0) == 0 ? source : name;
                d.mounts.push_back({which, m.mountPoint});
            } else if (m.source.rfind("/dev/", 0) == 0 && names.count(source)) {
                d.mounts.push_back({source, m.mountPoint});
            }
        }
        for (const std::string& file : swapFiles) {
            // A swap counts by its /dev name, or by stat when its path is a block node whose
            // number belongs to this device.
            if (file.rfind("/dev/", 0) == 0 && names.count(baseName(file))) d.swap = true;
            struct stat st {};
            if (::stat(underRoot(file).c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
                numbers.count(std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))))
                d.swap = true;
        }
        devices.push_back(std::move(d));
    }
    return devices;
}

// Stops at the first entry other than "." and ".."; a folder that cannot be opened counts as
// empty.
bool SysfsBlockDevices::rootHoldsEntries(const std::string& mountPoint) {
    DIR* dir = ::opendir(underRoot(mountPoint).c_str());
    if (!dir) return false;
    bool any = false;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            any = true;
            break;
        }
    }
    ::closedir(dir);
    return any;
}

bool SysfsBlockDevices::unmount(const MountedFilesystem& filesystem, std::string* reason) {
    // UMOUNT_NOFOLLOW refuses a mount point that is a symbolic link, so a link is never followed
    // to some other mount.
    if (::umount2(underRoot(filesystem.mountPoint).c_str(), UMOUNT_NOFOLLOW) == 0) return true;
    // Not (or no longer) a mount point: nothing is left to unmount.
    if (errno == EINVAL || errno == ENOENT) return true;
    // EBUSY gets a fixed short text, and other errors get the system's message.
    if (reason) *reason = errno == EBUSY ? "занят" : std::strerror(errno);
    return false;
}

std::unique_ptr<DeviceFile> SysfsBlockDevices::openForWriting(const BlockDevice& device, OpenError* error,
                                                              std::string* reason) {
    const std::string path = underRoot(device.path);
    // O_EXCL on a block device fails with EBUSY while the system uses it, for example while it is
    // mounted.
    const int fd = ::open(path.c_str(), O_RDWR | O_EXCL | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (reason) *reason = std::strerror(e);
        *error = (e == ENOENT || e == ENXIO || e == ENODEV || e == ENOMEDIUM) ? OpenError::NotFound
                 : e == EBUSY                                                 ? OpenError::Busy
                 : (e == EACCES || e == EPERM)                                ? OpenError::NotPermitted
                 : e == EROFS                                                 ? OpenError::ReadOnly
                                                                              : OpenError::Failed;
        return nullptr;
    }
    struct stat st {};
    // A path that opens but is not a block device, such as a regular file put in its place, is
    // refused.
    if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
        ::close(fd);
        if (reason) *reason = path + " не является блочным устройством";
        *error = OpenError::Failed;
        return nullptr;
    }
    *error = OpenError::None;
    // From here the descriptor goes to FdDeviceFile along with RereadPartitionTable and is not
    // closed here.
    return std::make_unique<FdDeviceFile>(fd, RereadPartitionTable);
}

std::unique_ptr<DeviceFile> SysfsBlockDevices::openForReading(const BlockDevice& device, OpenError* error,
                                                              std::string* reason) {
    const std::string path = underRoot(device.path);
    // O_NONBLOCK makes the open return at once; it is cleared after the checks.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        if (reason) *reason = std::strerror(e);
        *error = (e == ENOENT || e == ENXIO || e == ENODEV || e == ENOMEDIUM) ? OpenError::NotFound
                 : (e == EACCES || e == EPERM)                                ? OpenError::NotPermitted
                                                                              : OpenError::Failed;
        return nullptr;
    }
    // What was opened must be the device that was judged a card: its node
    // carries the number sysfs gives that device, so a link or node swapped
    // in at the path is not read instead.
    struct stat st {};
    // A missing dev attribute reads as empty text, which matches no number, so the open is
    // refused.
    const std::string number = attribute(underRoot("/sys/block/" + device.name + "/dev"));
    if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) ||
        number != std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))) {
        ::close(fd);
        if (reason) *reason = path + " не является устройством " + device.name;
        *error = OpenError::Failed;
        return nullptr;
    }
    // Reads wait for the card like any other read.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *error = OpenError::None;
    return std::make_unique<FdDeviceFile>(fd);
}

}  // namespace platform
