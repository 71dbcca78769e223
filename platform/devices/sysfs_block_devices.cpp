/*
 * Lists block devices from sysfs below a root folder and judges each against the mount table and
 * swap list, then unmounts filesystems and opens device nodes for the direct path. For each
 * device, list() gathers its partitions and, through holder links, everything built on them, so a
 * mount or swap on any of them is charged to the device. A device whose required data cannot be
 * read, or that has a mount leading out of the tree, carries an unjudged reason. openNode checks
 * that the node stays in the tree or leads only to the judged device, and checks that the opened
 * descriptor is that device before handing it out. Natural name ordering and mount table parsing
 * are also provided here.
 */
#include "platform/devices/sysfs_block_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/devices/fd_device_file.h"

namespace platform {

namespace {

// sysfs attributes are small; nothing read there needs more.
constexpr std::size_t kMaxAttribute = 64 * 1024;

// Strips leading and trailing whitespace, so a sysfs value such as "1\n" compares equal to "1";
// text that is all spaces comes back empty.
std::string trimmed(std::string text) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// Used only for the text of a refusal: realpath gives where the node actually leads, and on
// failure the path comes back unchanged.
std::string resolvedPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// The bus a device hangs on, from where sysfs places it.
std::string transportOf(const std::string& name, const std::string& sysfsPath) {
    // Slashes on both ends let each "/name" test also match at the start of the link target. The
    // tests run in order, so a path holding both "/usb" and "/host" counts as usb, and a name
    // prefix decides mmc, nvme or virtio even when the path says nothing; no match gives an empty
    // transport.
    const std::string where = "/" + sysfsPath + "/";
    if (where.find("/usb") != std::string::npos) return "usb";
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
        // Exactly three digits after the backslash are decoded; any other backslash is copied
        // unchanged.
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit((unsigned char)text[i + 1]) &&
            std::isdigit((unsigned char)text[i + 2]) && std::isdigit((unsigned char)text[i + 3])) {
            // Octal value: "\040" gives 0*64 + 4*8 + 0 = 32, a space.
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
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Cuts each name into alternating runs of digits and non-digits and compares the runs pairwise. So
// "mmcblk0p2" sorts before "mmcblk0p10": the runs "2" and "10" are compared as numbers, and the
// shorter number is smaller.
bool DeviceNameLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit((unsigned char)a[i]), db = std::isdigit((unsigned char)b[j]);
        std::size_t ei = i, ej = j;
        while (ei < a.size() && bool(std::isdigit((unsigned char)a[ei])) == da) ++ei;
        while (ej < b.size() && bool(std::isdigit((unsigned char)b[ej])) == db) ++ej;
        std::string ra = a.substr(i, ei - i), rb = b.substr(j, ej - j);
        // A digit run against a letter run decides at once, and the side holding the digits is the
        // smaller.
        if (da != db) return da;  // digits before letters
        if (da) {
            // Numbers by value: strip leading zeros, then the longer is larger.
            const auto sa = ra.find_first_not_of('0'), sb = rb.find_first_not_of('0');
            // A run of only zeros becomes empty, so "0" and "00" compare equal and the walk goes
            // on to the next runs; "007" and "7" are equal too.
            const std::string va = sa == std::string::npos ? "" : ra.substr(sa);
            const std::string vb = sb == std::string::npos ? "" : rb.substr(sb);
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
    // Reached when one name is used up. Equal names give 0 < 0, which is false, and a name that is
    // a prefix of the other, "sd" against "sda", is the smaller.
    return a.size() - i < b.size() - j;
}

// Each mountinfo line carries id, parent, major:minor, root and mount point, then options and
// optional fields up to a lone "-", then the filesystem type and source. Lines with fewer than
// five fields are skipped, and a line without "-" yields an empty source.
std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, devNumber, root, mountPoint;
        if (!(fields >> id >> parent >> devNumber >> root >> mountPoint)) continue;
        std::string field, source;
        // Skips the options and the varying number of optional fields; the "-" separator is
        // consumed with them.
        while (fields >> field && field != "-") {}
        std::string fsType;
        fields >> fsType >> source;
        mounts.push_back({devNumber, unescapeOctal(mountPoint), unescapeOctal(source)});
    }
    return mounts;
}

SysfsBlockDevices::SysfsBlockDevices(std::string sysroot) : root_(std::move(sysroot)) {}

std::vector<BlockDevice> SysfsBlockDevices::list() {
    // A table cut short or unreadable could hide the system's own mounts or
    // swap on a device: then no device can be judged.
    std::string tableProblem;
    bool cut = false;
    // An unreadable table is parsed as empty, and a cut one as far as it was read; either way
    // every device carries the problem and stays unjudged. kMaxMountTable >> 20 gives 4 for the 4
    // MiB limit in the message.
    const auto mountText = root_.readText("/proc/self/mountinfo", kMaxMountTable, &cut);
    if (!mountText)
        tableProblem = "таблица монтирования " + underRoot("/proc/self/mountinfo") + " не читается";
    else if (cut)
        tableProblem = "таблица монтирования " + underRoot("/proc/self/mountinfo") + " длиннее " +
                       std::to_string(kMaxMountTable >> 20) + " Мбайт";
    const auto mounts = ParseMountInfo(mountText.value_or(""));
    // cut is reused for the swap list. A swap problem is recorded only when the mount table had
    // none, so the reason names the first of the two.
    const auto swapText = root_.readText("/proc/swaps", kMaxMountTable, &cut);
    if (tableProblem.empty() && !swapText)
        tableProblem = "список подкачки " + underRoot("/proc/swaps") + " не читается";
    else if (tableProblem.empty() && cut)
        tableProblem = "список подкачки " + underRoot("/proc/swaps") + " длиннее " +
                       std::to_string(kMaxMountTable >> 20) + " Мбайт";
    std::vector<std::string> swapFiles;
    {
        std::istringstream swaps(swapText.value_or(""));
        std::string line;
        // Only the first field of each later line, the swap file or device path, is kept,
        // unescaped like the mount table.
        std::getline(swaps, line);  // the heading
        while (std::getline(swaps, line)) {
            std::istringstream fields(line);
            std::string file;
            if (fields >> file) swapFiles.push_back(unescapeOctal(file));
        }
    }

    std::vector<BlockDevice> devices;
    const auto names = root_.entries("/sys/block");
    // A missing /sys/block gives an empty list rather than an error.
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
        const std::string base = "/sys/block/" + name;
        BlockDevice d;
        d.name = name;
        d.path = "/dev/" + name;
        d.unjudged = tableProblem;
        // Optional attributes turn a missing file into "" and never affect judgement, unlike
        // required ones below.
        const auto optional = [&](const std::string& path) {
            return trimmed(root_.readText(path, kMaxAttribute).value_or(""));
        };
        // A value the judgement rests on: missing, the device is not judged.
        const auto required = [&](const std::string& path) {
            const auto text = root_.readText(path, kMaxAttribute);
            if (!text && d.unjudged.empty()) d.unjudged = underRoot(path) + " не читается";
            return trimmed(text.value_or(""));
        };
        // A size that is missing, empty or trailed by anything but digits leaves sectors at 0 and,
        // unless an earlier reason stands, marks the device unjudged.
        const std::string size = required(base + "/size");
        try {
            std::size_t used = 0;
            d.sectors = std::stoull(size, &used);
            // stoull alone would take "123x" as 123; comparing the characters used with the length
            // rejects it.
            if (used != size.size()) throw std::invalid_argument(size);
        } catch (...) {
            d.sectors = 0;
            if (d.unjudged.empty()) d.unjudged = underRoot(base + "/size") + ": не число";
        }
        d.devNumber = required(base + "/dev");
        d.removable = required(base + "/removable") == "1";
        d.readOnly = required(base + "/ro") == "1";
        // The link target of the /sys/block entry is where sysfs places the device, and
        // transportOf reads the bus from it.
        d.transport = transportOf(name, root_.linkTarget(base));
        // The card type is required only for mmc devices; for others it stays empty.
        if (d.transport == "mmc") d.mmcType = required(base + "/device/type");
        // Each identity field falls back through the sysfs names in the order shown; if all are
        // missing it stays empty.
        d.vendor = optional(base + "/device/vendor");
        if (d.vendor.empty()) d.vendor = optional(base + "/device/manfid");
        d.model = optional(base + "/device/model");
        if (d.model.empty()) d.model = optional(base + "/device/name");
        d.serial = optional(base + "/device/serial");
        if (d.serial.empty()) d.serial = optional(base + "/device/wwid");
        if (d.serial.empty()) d.serial = optional(base + "/serial");

        // The device, its partitions and, through their holders, everything
        // built on them: a mount or swap on any of them is on this device.
        std::set<std::string> names{name};
        // Collects the major:minor of the device, of each partition and of each holder, so a mount
        // found by number on any of them counts against this device.
        std::set<std::string> numbers;
        if (!d.devNumber.empty()) numbers.insert(d.devNumber);
        std::vector<std::string> holderFolders{base + "/holders"};
        for (const std::string& part : root_.entries(base).value_or(std::vector<std::string>{})) {
            // A subfolder is a partition exactly when it holds a "partition" file.
            if (!root_.isFile(base + "/" + part + "/partition")) continue;
            d.partitions.push_back(part);
            names.insert(part);
            if (auto n = required(base + "/" + part + "/dev"); !n.empty()) numbers.insert(n);
            holderFolders.push_back(base + "/" + part + "/holders");
        }
        // Walks the holders breadth-first. holderFolders grows while it is walked, hence the
        // index, since push_back may invalidate iterators. A holder already in names is skipped,
        // so shared holders and loops end, and the 256-folder bound caps a deep stack.
        for (std::size_t k = 0; k < holderFolders.size() && k < 256; ++k) {
            for (const std::string& holder : root_.entries(holderFolders[k]).value_or(std::vector<std::string>{})) {
                if (!names.insert(holder).second) continue;
                d.holders.push_back(holder);
                if (auto n = required("/sys/block/" + holder + "/dev"); !n.empty()) numbers.insert(n);
                holderFolders.push_back("/sys/block/" + holder + "/holders");
            }
        }
        for (const MountEntry& m : mounts) {
            const std::string source = baseName(m.source);
            // When the number matches, the mount is named by its /dev node: "/dev/sdb1" with
            // number 8:17 gives "sdb1". A source outside /dev is named after the whole device.
            if (numbers.count(m.devNumber)) {
                // Name the partition by its number where sysfs knows it.
                std::string which = m.source.rfind("/dev/", 0) == 0 ? source : name;
                d.mounts.push_back({which, m.mountPoint});
            } else if (m.source.rfind("/dev/", 0) == 0 && names.count(source)) {
                d.mounts.push_back({source, m.mountPoint});
            }
        }
        for (const auto& m : d.mounts) {
            std::string why;
            // Only the first mount point that leads out of the tree becomes the reason; a device
            // already unjudged keeps its earlier reason.
            if (d.unjudged.empty() && !mountPointAllowed(m.mountPoint, &why)) d.unjudged = why;
        }
        // Swap is found in two ways: by a /dev path whose last component is a known name, and by
        // opening the listed path and comparing the number of the block device it leads to. The
        // second catches paths named otherwise, such as links. Swap on a regular file is not
        // counted here.
        for (const std::string& file : swapFiles) {
            if (file.rfind("/dev/", 0) == 0 && names.count(baseName(file))) d.swap = true;
            // O_PATH gives a descriptor without opening the file for I/O; it serves only fstat.
            const int fd = root_.open(file, O_PATH);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) &&
                numbers.count(std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))))
                d.swap = true;
            if (fd >= 0) ::close(fd);
        }
        devices.push_back(std::move(d));
    }
    return devices;
}

// An unconfined root always allows. Otherwise the mount point is opened below the root, and only
// EXDEV, which root_.open gives for a path leading out, refuses; a mount point that is missing or
// fails otherwise passes.
bool SysfsBlockDevices::mountPointAllowed(const std::string& mountPoint, std::string* reason) const {
    if (!root_.confined()) return true;
    const int fd = root_.open(mountPoint, O_PATH);
    // errno is saved before close can change it.
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (fd < 0 && e == EXDEV) {
        if (reason) *reason = "точка монтирования " + mountPoint + " ведёт за пределы " + root_.folder();
        return false;
    }
    return true;
}

// Unlisted when the folder cannot be read, so a caller can tell an unreadable mount point from an
// empty one.
RootListing SysfsBlockDevices::listRoot(const std::string& mountPoint) {
    const auto names = root_.entries(mountPoint);
    if (!names) return RootListing::Unlisted;
    return names->empty() ? RootListing::Empty : RootListing::HoldsEntries;
}

bool SysfsBlockDevices::unmount(const MountedFilesystem& filesystem, std::string* reason) {
    std::string target = filesystem.mountPoint;
    if (root_.confined()) {
        // The mount point resolved below the tree, then unmounted by that
        // path with no descriptor of it left open (one would keep the mount
        // busy); a link put in its place meanwhile is not followed.
        target = root_.resolve(filesystem.mountPoint);
        // An empty result reports through errno. ENOENT counts as success, EXDEV gives the
        // out-of-tree reason, and anything else gives its system error text.
        if (target.empty()) {
            if (errno == ENOENT) return true;  // no such folder, so nothing mounted on it
            if (reason)
                *reason = errno == EXDEV ? "ведёт за пределы " + root_.folder() : std::string(std::strerror(errno));
            return false;
        }
    }
    // UMOUNT_NOFOLLOW keeps umount2 from following a symbolic link at the last component of
    // target.
    if (::umount2(target.c_str(), UMOUNT_NOFOLLOW) == 0) return true;
    // Not (or no longer) a mount point: nothing is left to unmount.
    if (errno == EINVAL || errno == ENOENT) return true;
    // Busy gets its own short text; any other error gets the system text.
    if (reason) *reason = errno == EBUSY ? "занят" : std::strerror(errno);
    return false;
}

// Each failure sets error and, where given, reason, and returns null; success sets error to None.
std::unique_ptr<DeviceFile> SysfsBlockDevices::openNode(const BlockDevice& device, int flags, OpenError* error,
                                                        std::string* reason) {
    const std::string node = underRoot(device.path);
    if (root_.confined()) {
        // Below the tree, or out of it only to the device judged: that is
        // how a loop device is presented as a card.
        const int probe = root_.open(device.path, O_PATH);
        const int e = errno;
        if (probe >= 0) ::close(probe);
        // Only EXDEV triggers the device number check; other probe errors fall through to the
        // open, which reports them.
        if (probe < 0 && e == EXDEV) {
            unsigned long judged = 0;
            struct stat st {};
            // stat follows links, so st_rdev belongs to the node the path finally reaches; a
            // devNumber of "7:0" must meet a block device of major 7 and minor 0.
            if (!ParseDevNumber(device.devNumber, &judged) || ::stat(node.c_str(), &st) != 0 ||
                !S_ISBLK(st.st_mode) || st.st_rdev != judged) {
                if (reason)
                    *reason = device.path + " ведёт за пределы " + root_.folder() + ": " + resolvedPath(node);
                *error = OpenError::NotTheDevice;
                return nullptr;
            }
        }
    }
    // Never waiting on a fifo that stands where the device should be.
    const int fd = ::open(node.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Sorts errno into kinds. Missing device or medium is NotFound, EBUSY is Busy, EACCES or
        // EPERM is NotPermitted, EROFS is ReadOnly, and anything else is Failed.
        const int e = errno;
        if (reason) *reason = std::strerror(e);
        *error = (e == ENOENT || e == ENXIO || e == ENODEV || e == ENOMEDIUM) ? OpenError::NotFound
                 : e == EBUSY                                                 ? OpenError::Busy
                 : (e == EACCES || e == EPERM)                                ? OpenError::NotPermitted
                 : e == EROFS                                                 ? OpenError::ReadOnly
                                                                              : OpenError::Failed;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The open descriptor itself is checked, so a node replaced between the checks above and the
    // open is still refused.
    if (!IsJudgedDevice(fd, device, reason)) {
        ::close(fd);
        *error = OpenError::NotTheDevice;
        return nullptr;
    }
    // From here FdDeviceFile owns fd, so the early return below closes it by destroying file.
    auto file = std::make_unique<FdDeviceFile>(fd, RereadPartitionTable);
    // Only write access modes consult BLKROGET, so a device set read-only is refused even though
    // the open succeeded.
    if ((flags & O_ACCMODE) != O_RDONLY && file->readOnly()) {
        if (reason) *reason = device.path + " только для чтения";
        *error = OpenError::ReadOnly;
        return nullptr;
    }
    *error = OpenError::None;
    return file;
}

std::unique_ptr<DeviceFile> SysfsBlockDevices::openForWriting(const BlockDevice& device, OpenError* error,
                                                              std::string* reason) {
    // O_EXCL on a block device makes the open fail with EBUSY while the device is mounted or held
    // exclusively elsewhere, which maps to Busy.
    return openNode(device, O_RDWR | O_EXCL, error, reason);
}

std::unique_ptr<DeviceFile> SysfsBlockDevices::openForReading(const BlockDevice& device, bool, OpenError* error,
                                                              std::string* reason) {
    // mayAsk is ignored: the direct path never asks for a password.
    return openNode(device, O_RDONLY, error, reason);
}

}  // namespace platform
