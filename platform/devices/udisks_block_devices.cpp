/*
 * Unmounts and opens block devices through udisks2 over the D-Bus system bus, for a process that
 * cannot open device nodes itself. Each call goes to the block device object whose path is built
 * from the kernel name. A descriptor handed back is checked against the judged device before use,
 * and a partition reread becomes a udisks2 Rescan. SystemBlockDevices chooses per call: root, or a
 * node this process can access, takes the direct sysfs path, and anything else goes through
 * udisks2. Both paths share one sysroot, so mount point checks and node paths read the same tree.
 */
#include "platform/devices/udisks_block_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <cctype>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>
#include <cstdio>

#include "platform/devices/fd_device_file.h"

namespace platform {

namespace {

const char* const kService = "org.freedesktop.UDisks2";
const char* const kBlock = "org.freedesktop.UDisks2.Block";
const char* const kFilesystem = "org.freedesktop.UDisks2.Filesystem";
// The authorization agent may wait for the user to type a password.
constexpr int kCallTimeoutMs = 5 * 60 * 1000;

// Blocks for up to five minutes, and mayAsk sets the message flag that lets an authorization
// prompt appear. Without a system bus a Disconnected error reply is made locally, so callers
// handle it like any other error.
QDBusMessage call(const std::string& object, const char* interface, const char* method,
                  const QList<QVariant>& arguments, bool mayAsk = true) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, QString::fromStdString(UDisksObjectPath(object)),
                                                    interface, method);
    m.setArguments(arguments);
    m.setInteractiveAuthorizationAllowed(mayAsk);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return m.createErrorReply(QDBusError::Disconnected, QStringLiteral("no system bus"));
    return bus.call(m, QDBus::Block, kCallTimeoutMs);
}

// Matches the error name by its ending, so ".DeviceBusy" matches the full udisks2 error name.
bool isError(const QDBusMessage& reply, const char* suffix) {
    return reply.type() == QDBusMessage::ErrorMessage && reply.errorName().endsWith(QLatin1String(suffix));
}

std::string errorText(const QDBusMessage& reply) {
    return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
}

// The reply is dropped, so a failed rescan goes unreported.
void rescan(const std::string& name) {
    call(name, kBlock, "Rescan", {QVariantMap()});
}

// The descriptor udisks2 hands over with its reply, duplicated for our own
// keeping; -1 when there is none.
int handedDescriptor(const QDBusMessage& reply) {
    // The QDBusUnixFileDescriptor closes its own descriptor when destroyed, so a close-on-exec
    // duplicate is kept. A reply with no arguments or an invalid descriptor gives -1.
    const QList<QVariant> arguments = reply.arguments();
    const auto handed = arguments.isEmpty() ? QDBusUnixFileDescriptor()
                                            : qvariant_cast<QDBusUnixFileDescriptor>(arguments.first());
    return handed.isValid() ? ::fcntl(handed.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
}

}  // namespace

// Keeps letters and digits and turns every other byte into "_" plus two hex digits: "dm-0" gives
// "dm_2d0".
std::string UDisksObjectPath(const std::string& name) {
    std::string path = "/org/freedesktop/UDisks2/block_devices/";
    for (unsigned char c : name) {
        if (std::isalnum(c)) {
            path += char(c);
        } else {
            char escaped[4];
            // Four bytes hold "_", two hex digits and the terminator.
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            path += escaped;
        }
    }
    return path;
}

UDisksBlockDevices::UDisksBlockDevices(std::string sysroot) : sysfs_(std::move(sysroot)) {}

bool UDisksBlockDevices::unmount(const MountedFilesystem& filesystem, std::string* reason) {
    // udisks2 unmounts by device, but the mount point read must still be
    // one of the tree's.
    if (!sysfs_.mountPointAllowed(filesystem.mountPoint, reason)) return false;
    // Success or NotMounted both mean nothing is left mounted.
    const QDBusMessage reply = call(filesystem.device, kFilesystem, "Unmount", {QVariantMap()});
    if (reply.type() != QDBusMessage::ErrorMessage || isError(reply, ".NotMounted")) return true;
    if (reason) *reason = isError(reply, ".DeviceBusy") ? "занят" : errorText(reply);
    return false;
}

std::unique_ptr<DeviceFile> UDisksBlockDevices::open(const BlockDevice& device, bool write, bool mayAsk,
                                                     OpenError* error, std::string* reason) {
    QVariantMap options;
    if (write) options.insert(QStringLiteral("flags"), int(O_EXCL));
    // A look before the user has agreed to anything never asks for a password.
    if (!mayAsk) options.insert(QStringLiteral("auth.no_user_interaction"), true);
    const QDBusMessage reply = call(device.name, kBlock, "OpenDevice",
                                    {write ? QStringLiteral("rw") : QStringLiteral("r"), options}, mayAsk);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reason) *reason = errorText(reply);
        *error = isError(reply, ".DeviceBusy") || reply.errorMessage().contains(QLatin1String("busy"))
                     ? OpenError::Busy
                     : OpenError::NotPermitted;
        return nullptr;
    }
    const int fd = handedDescriptor(reply);
    // Covers a success reply without a usable descriptor.
    if (fd < 0) {
        if (reason) *reason = "udisks2 не передал дескриптор устройства";
        *error = OpenError::Failed;
        return nullptr;
    }
    // What was handed over must be the device judged, whoever answered on
    // the bus.
    if (!IsJudgedDevice(fd, device, reason)) {
        ::close(fd);
        *error = OpenError::NotTheDevice;
        return nullptr;
    }
    const std::string name = device.name;
    // The name is copied into the lambda so the file does not depend on device living on;
    // rereadPartitions then asks udisks2 to rescan and ignores the fd.
    auto file = std::make_unique<FdDeviceFile>(fd, [name](int) { rescan(name); });
    // Returning here destroys file, which closes the handed descriptor.
    if (write && file->readOnly()) {
        if (reason) *reason = device.path + " только для чтения";
        *error = OpenError::ReadOnly;
        return nullptr;
    }
    *error = OpenError::None;
    return file;
}

std::unique_ptr<DeviceFile> UDisksBlockDevices::openForWriting(const BlockDevice& device, OpenError* error,
                                                               std::string* reason) {
    return open(device, true, true, error, reason);
}

std::unique_ptr<DeviceFile> UDisksBlockDevices::openForReading(const BlockDevice& device, bool mayAsk,
                                                               OpenError* error, std::string* reason) {
    return open(device, false, mayAsk, error, reason);
}

SystemBlockDevices::SystemBlockDevices(std::string sysroot) : direct_(sysroot), udisks_(sysroot) {}

bool SystemBlockDevices::unmount(const MountedFilesystem& filesystem, std::string* reason) {
    // Root unmounts directly with umount2; other users go through udisks2.
    if (::geteuid() == 0) return direct_.unmount(filesystem, reason);
    return udisks_.unmount(filesystem, reason);
}

bool SystemBlockDevices::direct(const BlockDevice& device, int access) const {
    // Root always takes the direct path; otherwise access() on the node below the root decides,
    // with read and write needed for writing and read alone for reading.
    return ::geteuid() == 0 || ::access(direct_.underRoot(device.path).c_str(), access) == 0;
}

std::unique_ptr<DeviceFile> SystemBlockDevices::openForWriting(const BlockDevice& device, OpenError* error,
                                                               std::string* reason) {
    if (direct(device, R_OK | W_OK)) return direct_.openForWriting(device, error, reason);
    return udisks_.openForWriting(device, error, reason);
}

std::unique_ptr<DeviceFile> SystemBlockDevices::openForReading(const BlockDevice& device, bool mayAsk,
                                                               OpenError* error, std::string* reason) {
    // mayAsk matters only on the udisks2 path.
    if (direct(device, R_OK)) return direct_.openForReading(device, mayAsk, error, reason);
    return udisks_.openForReading(device, mayAsk, error, reason);
}

}  // namespace platform
