#pragma once
// Which devices the loader offers as memory cards, and how it names them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/block_devices.h"

namespace loader::card {

// Mount points that belong to the running system: a device carrying one of
// them is never offered, whatever it looks like.
bool IsSystemMountPoint(const std::string& mountPoint);

// A device is offered when it holds a memory card: removable media, or an
// SD card in an MMC/SD slot. Never a disk whose media is fixed (a USB hard
// disk), never eMMC or its boot and RPMB areas, never a virtual device,
// never one carrying a system filesystem or swap (on itself, its partitions
// or what is built on them), and never one that could not be judged whole.
bool OfferedAsCard(const platform::BlockDevice& device);

// The devices to offer, in natural order of their names. Devices that
// could not be judged are added to notJudged, "sdb: why", when given.
std::vector<platform::BlockDevice> DiscoverCards(platform::BlockDevices& devices,
                                                 std::vector<std::string>* notJudged = nullptr);

// The offered card that pathOrName names, by its device path ("/dev/sdb")
// or its kernel name ("sdb"); nullopt when no offered card is named so.
std::optional<platform::BlockDevice> OfferedCardNamed(platform::BlockDevices& devices,
                                                      const std::string& pathOrName);

// Size in MiB, rounded down.
inline uint64_t SizeMiB(const platform::BlockDevice& device) { return device.sectors >> 11; }

// "Устройство sdb (2000 Мбайт)".
std::string DevSelectText(const platform::BlockDevice& device);

// Which card it is, for a person: "Generic SD Reader, 1907 Мбайт"; the
// device's name where it tells no vendor or model. Control characters of
// a device's own texts are escaped.
std::string CardDescription(const platform::BlockDevice& device);
// The last line of every question before a card is overwritten:
// "Карта: Generic SD Reader, 1907 Мбайт".
std::string CardLine(const platform::BlockDevice& device);
// The mount points, escaped, joined with separator; empty without any.
std::string MountPointsText(const platform::BlockDevice& device, const std::string& separator);

// The kernel's name of partition n of disk: "sdb1", "mmcblk0p1".
std::string PartitionName(const std::string& disk, int n);

// Still the card that was listed: same device and device number, size,
// vendor, model, serial.
bool SameCard(const platform::BlockDevice& listed, const platform::BlockDevice& now);

// The first mount point of the card whose root folder holds anything or
// cannot be listed; empty when there is none.
std::string MountPointWithFiles(const platform::BlockDevice& card, platform::BlockDevices& devices);

}  // namespace loader::card
