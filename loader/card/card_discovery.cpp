/*
 * Decides which block devices the loader offers as memory cards and builds the texts that name
 * them. DiscoverCards sorts the device service's list by DeviceNameLess and keeps what
 * OfferedAsCard accepts, optionally noting the non-virtual devices left unjudged. OfferedCardNamed
 * reruns that discovery, so a card named on the command line meets the same rules as the list. The
 * other helpers format names, sizes and mount points, and compare a listed card with its current
 * state.
 */
#include "loader/card/card_discovery.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/console_output.h"

namespace loader::card {

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Loop, RAM, zram, device-mapper, RAID, network and optical devices are
// never memory cards in a reader.
bool virtualDevice(const std::string& name) {
    for (const char* prefix : {"loop", "ram", "zram", "dm-", "md", "nbd", "sr", "fd"})
        if (startsWith(name, prefix)) return true;
    return false;
}

// The parts of an eMMC that the kernel shows as devices of their own:
// mmcblk0boot0, mmcblk0boot1, mmcblk0rpmb, mmcblk0gp1.
bool emmcArea(const std::string& name) {
    if (!startsWith(name, "mmcblk")) return false;
    // Skips "mmcblk" and the disk number: "mmcblk0boot1" leaves "boot1" and is an area, while
    // "mmcblk0" and "mmcblk0p1" are not.
    std::size_t i = 6;
    while (i < name.size() && std::isdigit((unsigned char)name[i])) ++i;
    const std::string rest = name.substr(i);
    return startsWith(rest, "boot") || startsWith(rest, "rpmb") || startsWith(rest, "gp");
}

}  // namespace

// Only exact matches count, so "/home/user" or "/boot/" is not a system mount point.
bool IsSystemMountPoint(const std::string& mountPoint) {
    for (const char* system : {"/", "/boot", "/boot/efi", "/usr", "/var", "/home"})
        if (mountPoint == system) return true;
    return false;
}

bool OfferedAsCard(const platform::BlockDevice& device) {
    if (virtualDevice(device.name) || !device.unjudged.empty() || !device.mediaPresent()) return false;
    // On the MMC bus only SD cards: eMMC says MMC, and so do its areas.
    if (device.transport == "mmc" && (device.mmcType != "SD" || emmcArea(device.name))) return false;
    // An SD card in a built-in slot may not report itself removable; it is offered anyway, while
    // any other fixed disk is not.
    const bool sdInSlot = device.transport == "mmc" && device.mmcType == "SD";
    if (!device.removable && !sdInSlot) return false;
    if (device.swap) return false;
    // A card with a filesystem mounted at a system point such as "/" is refused; mounts elsewhere
    // do not stop it being offered.
    return std::none_of(device.mounts.begin(), device.mounts.end(),
                        [](const platform::MountedFilesystem& m) { return IsSystemMountPoint(m.mountPoint); });
}

std::vector<platform::BlockDevice> DiscoverCards(platform::BlockDevices& devices,
                                                 std::vector<std::string>* notJudged) {
    std::vector<platform::BlockDevice> cards;
    std::vector<platform::BlockDevice> all = devices.list();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return platform::DeviceNameLess(a.name, b.name);
    });
    for (auto& d : all) {
        // The note is taken before the card test, so a device refused for being unjudged still
        // gets its line.
        if (notJudged && !d.unjudged.empty() && !virtualDevice(d.name))
            notJudged->push_back(platform::EscapeControlChars(d.name) + ": " +
                                 platform::EscapeControlChars(d.unjudged));
        if (OfferedAsCard(d)) cards.push_back(std::move(d));
    }
    std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        return platform::DeviceNameLess(a.name, b.name);
    });
    return cards;
}

std::optional<platform::BlockDevice> OfferedCardNamed(platform::BlockDevices& devices,
                                                      const std::string& pathOrName) {
    // Each call runs a full discovery; the first card whose path or name equals the text is
    // returned.
    for (auto& card : DiscoverCards(devices))
        if (card.path == pathOrName || card.name == pathOrName) return std::move(card);
    return std::nullopt;
}

std::string DevSelectText(const platform::BlockDevice& device) {
    return "Устройство " + platform::EscapeControlChars(device.name) + " (" + std::to_string(SizeMiB(device)) +
           " Мбайт)";
}

std::string CardDescription(const platform::BlockDevice& device) {
    std::string product = device.vendor;
    // Vendor and model are joined with a space; the device name is used only when both are empty.
    if (!device.model.empty()) product += (product.empty() ? "" : " ") + device.model;
    if (product.empty()) product = device.name;
    return platform::EscapeControlChars(product) + ", " + std::to_string(SizeMiB(device)) + " Мбайт";
}

std::string CardLine(const platform::BlockDevice& device) { return "Карта: " + CardDescription(device); }

std::string MountPointsText(const platform::BlockDevice& device, const std::string& separator) {
    std::string text;
    for (const auto& m : device.mounts)
        text += (text.empty() ? "" : separator) + platform::EscapeControlChars(m.mountPoint);
    return text;
}

std::string PartitionName(const std::string& disk, int n) {
    // A disk name ending in a digit takes "p" before the number: "mmcblk0" and 1 give "mmcblk0p1",
    // "sdb" and 1 give "sdb1".
    const bool endsInDigit = !disk.empty() && std::isdigit((unsigned char)disk.back());
    return disk + (endsInDigit ? "p" : "") + std::to_string(n);
}

bool SameCard(const platform::BlockDevice& listed, const platform::BlockDevice& now) {
    // Another card put into the same reader keeps the name, so device number, size, vendor, model
    // and serial must match too.
    return listed.name == now.name && listed.devNumber == now.devNumber && listed.sectors == now.sectors &&
           listed.vendor == now.vendor && listed.model == now.model && listed.serial == now.serial;
}

std::string MountPointWithFiles(const platform::BlockDevice& card, platform::BlockDevices& devices) {
    // The first partition counts first, whatever order the mount table has.
    auto mounts = card.mounts;
    std::stable_sort(mounts.begin(), mounts.end(), [](const auto& a, const auto& b) {
        return platform::DeviceNameLess(a.device, b.device);
    });
    // A folder the user cannot list may hold anything: it is asked about.
    for (const auto& m : mounts)
        if (devices.listRoot(m.mountPoint) != platform::RootListing::Empty) return m.mountPoint;
    return {};
}

}  // namespace loader::card
