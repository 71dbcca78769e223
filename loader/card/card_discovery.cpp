#include "loader/card/card_discovery.h"

#include <algorithm>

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

}  // namespace

bool IsSystemMountPoint(const std::string& mountPoint) {
    for (const char* system : {"/", "/boot", "/boot/efi", "/usr", "/var", "/home"})
        if (mountPoint == system) return true;
    return false;
}

bool OfferedAsCard(const platform::BlockDevice& device) {
    if (virtualDevice(device.name) || !device.mediaPresent()) return false;
    if (!device.removable && device.transport != "usb" && device.transport != "mmc") return false;
    if (device.swap) return false;
    return std::none_of(device.mounts.begin(), device.mounts.end(),
                        [](const platform::MountedFilesystem& m) { return IsSystemMountPoint(m.mountPoint); });
}

std::vector<platform::BlockDevice> DiscoverCards(platform::BlockDevices& devices) {
    std::vector<platform::BlockDevice> cards;
    for (auto& d : devices.list())
        if (OfferedAsCard(d)) cards.push_back(std::move(d));
    std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        return platform::DeviceNameLess(a.name, b.name);
    });
    return cards;
}

std::optional<platform::BlockDevice> OfferedCardNamed(platform::BlockDevices& devices,
                                                      const std::string& pathOrName) {
    for (auto& card : DiscoverCards(devices))
        if (card.path == pathOrName || card.name == pathOrName) return std::move(card);
    return std::nullopt;
}

std::string DevSelectText(const platform::BlockDevice& device) {
    return "Устройство " + device.name + " (" + std::to_string(SizeMiB(device)) + " Мбайт)";
}

bool SameCard(const platform::BlockDevice& listed, const platform::BlockDevice& now) {
    return listed.name == now.name && listed.sectors == now.sectors && listed.vendor == now.vendor &&
           listed.model == now.model && listed.serial == now.serial;
}

std::string MountPointWithFiles(const platform::BlockDevice& card, platform::BlockDevices& devices) {
    // The first partition counts first, whatever order the mount table has.
    auto mounts = card.mounts;
    std::stable_sort(mounts.begin(), mounts.end(), [](const auto& a, const auto& b) {
        return platform::DeviceNameLess(a.device, b.device);
    });
    for (const auto& m : mounts)
        if (devices.rootHoldsEntries(m.mountPoint)) return m.mountPoint;
    return {};
}

}  // namespace loader::card
