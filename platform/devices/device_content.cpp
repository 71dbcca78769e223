/*
 * Finds what libblkid recognises on an open device in two passes: one probe looks only for a
 * partition table, then a fresh probe per region looks only for filesystem superblocks, over the
 * whole device when there is no table and over each partition that is not extended. A region that
 * cannot be probed marks the content unreadable without dropping what was found elsewhere, and the
 * list ends sorted by partition number.
 */
#include "platform/devices/device_content.h"

#include <blkid/blkid.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

struct ProbeDeleter {
    void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<blkid_struct_probe, ProbeDeleter>;

// The length blkid gives can include the terminating NUL; stripping it leaves plain text such as
// "vfat".
std::string value(blkid_probe probe, const char* name) {
    const char* data = nullptr;
    std::size_t length = 0;
    if (blkid_probe_lookup_value(probe, name, &data, &length) != 0 || !data) return {};
    std::string text(data, length);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// The signatures in offset..offset+size; false when it cannot be read.
bool probeFilesystem(int fd, int64_t offset, int64_t size, int partition, DeviceContent& content) {
    Probe probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), fd, offset, size) != 0) return false;
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL);
    blkid_probe_enable_partitions(probe.get(), 0);
    int found = blkid_do_safeprobe(probe.get());
    if (found == -2) {
        // Several signatures at once: the first one names what is there.
        blkid_reset_probe(probe.get());
        found = blkid_do_probe(probe.get());
    }
    // Negative is a read failure; 1 means nothing was recognised, which adds no entry but still
    // counts as read.
    if (found < 0) return false;
    if (found == 0) {
        const std::string type = value(probe.get(), "TYPE");
        if (!type.empty()) content.filesystems.push_back({partition, type, value(probe.get(), "LABEL")});
    }
    return true;
}

}  // namespace

DeviceContent ProbeDeviceContent(int fd) {
    DeviceContent content;
    Probe probe(blkid_new_probe());
    // Offset 0 and size 0 give libblkid the whole device.
    if (!probe || blkid_probe_set_device(probe.get(), fd, 0, 0) != 0) {
        content.unreadable = true;
        return content;
    }
    blkid_probe_enable_partitions(probe.get(), 1);
    blkid_probe_set_partitions_flags(probe.get(), BLKID_PARTS_ENTRY_DETAILS);
    blkid_probe_enable_superblocks(probe.get(), 0);
    const int found = blkid_do_safeprobe(probe.get());
    // -2, conflicting signatures, is no read failure: it leaves partitions null, so the whole
    // device is probed for a filesystem next.
    if (found < 0 && found != -2) {
        content.unreadable = true;
        return content;
    }
    const blkid_partlist partitions = found == 0 ? blkid_probe_get_partitions(probe.get()) : nullptr;
    content.partitionTable = partitions && blkid_partlist_get_table(partitions);
    // A filesystem over the whole device, as a formatted card without a
    // partition table has it.
    if (!content.partitionTable && !probeFilesystem(fd, 0, 0, 0, content)) content.unreadable = true;
    const int count = partitions ? blkid_partlist_numof_partitions(partitions) : 0;
    for (int i = 0; i < count; ++i) {
        const blkid_partition part = blkid_partlist_get_partition(partitions, i);
        if (!part || blkid_partition_is_extended(part)) continue;
        // libblkid counts in 512-byte sectors whatever the device's block size: a partition at
        // sector 2048 begins at byte 1048576.
        const int64_t start = blkid_partition_get_start(part) * 512;
        const int64_t size = blkid_partition_get_size(part) * 512;
        if (start <= 0 || size <= 0) continue;
        if (!probeFilesystem(fd, start, size, blkid_partition_get_partno(part), content)) content.unreadable = true;
    }
    // stable_sort keeps the whole device's entry, partition 0, first and leaves entries of one
    // partition in the order found.
    std::stable_sort(content.filesystems.begin(), content.filesystems.end(),
                     [](const FoundFilesystem& a, const FoundFilesystem& b) { return a.partition < b.partition; });
    return content;
}

}  // namespace platform
