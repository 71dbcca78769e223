#pragma once
// What a device holds, recognised the way lsblk and udisks2 recognise it
// (libblkid): a filesystem on the whole device, a partition table and the
// filesystems on its partitions. The card writer asks before it overwrites
// any of them, mounted or not.
#include "platform/devices/block_devices.h"

namespace platform {

// Probes the open device or image file fd; reads only, but moves the
// file's position.
DeviceContent ProbeDeviceContent(int fd);

}  // namespace platform
