#pragma once
// Which devices the loader offers as memory cards, and how it names them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/block_devices.h"

namespace loader::card {

// Mount points that belong to the running system: a device carrying one of
// them is never offered, whatever it looks like.
bool IsSystemMountPoint(const std::string& mountPoint);

// A device is offered when it has media, is removable or sits on a USB or
// MMC/SD bus, carries no system filesystem or swap (on itself, its
// partitions or what is built on them), and is not a virtual device.
bool OfferedAsCard(const platform::BlockDevice& device);

// The devices to offer, in natural order of their names.
std::vector<platform::BlockDevice> DiscoverCards(platform::BlockDevices& devices);

// The offered card that pathOrName names, by its device path ("/dev/sdb")
// or its kernel name ("sdb"); nullopt when no offered card is named so.
std::optional<platform::BlockDevice> OfferedCardNamed(platform::BlockDevices& devices,
                                                      const std::string& pathOrName);

// Size in MiB, rounded down.
inline uint64_t SizeMiB(const platform::BlockDevice& device) { return device.sectors >> 11; }

// "Устройство sdb (2000 Мбайт)".
std::string DevSelectText(const platform::BlockDevice& device);

// Still the card that was listed: same device, size, vendor, model, serial.
bool SameCard(const platform::BlockDevice& listed, const platform::BlockDevice& now);

// The first mount point of the card whose root folder holds anything; empty
// when there is none.
std::string MountPointWithFiles(const platform::BlockDevice& card, platform::BlockDevices& devices);

}  // namespace loader::card
