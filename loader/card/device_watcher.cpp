/*
 * Watches for block devices coming or going, through the kernel's uevent netlink socket when no
 * sysroot is given and the socket binds, or else by comparing a name-and-size snapshot of
 * /sys/block every two seconds. With the socket, each readable burst is drained, and any
 * block-subsystem event restarts a 400 ms single-shot timer, so a card arriving with its
 * partitions yields one devicesChanged after things go quiet. With polling, look() emits only when
 * the snapshot differs from the last one. Both paths store the fresh snapshot in last_ before
 * emitting.
 */
#include "loader/card/device_watcher.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstring>
#include <vector>

#include "platform/devices/confined_root.h"

namespace loader::card {

namespace {

constexpr int kPollMs = 2000;
// A card coming in raises several events, and its partitions are read
// after the first: one rebuild once things have settled.
constexpr int kSettleMs = 400;

}  // namespace

DeviceWatcher::DeviceWatcher(std::string sysroot, QObject* parent) : QObject(parent), sysroot_(std::move(sysroot)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    // QTimer::start on a running timer restarts it, so a burst of events ends in this one rebuild.
    connect(&settle_, &QTimer::timeout, this, [this] {
        last_ = DeviceSet();
        emit devicesChanged();
    });
    last_ = DeviceSet();
    if (sysroot_.empty()) {
        // socket() returns -1 on failure, which leaves socket_ negative and falls through to
        // polling below.
        socket_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = 1;  // the kernel's own events
        // A socket that cannot bind is closed and forgotten, so the watcher polls instead of
        // holding a deaf descriptor.
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket_);
            socket_ = -1;
        }
    }
    if (socket_ >= 0) {
        notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &DeviceWatcher::readEvents);
    } else {
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, &DeviceWatcher::look);
        poll_.start();
    }
}

DeviceWatcher::~DeviceWatcher() {
    // The notifier is deleted before its descriptor is closed.
    delete notifier_;
    if (socket_ >= 0) ::close(socket_);
}

std::string DeviceWatcher::DeviceSet() const {
    // Read below the tree only, as the block device service reads it.
    const platform::ConfinedRoot root(sysroot_);
    std::string set;
    // Each device adds "name=size;", for example "sdb=202752;". An unreadable size adds "sdb=;",
    // and a missing /sys/block gives an empty string.
    for (const auto& n : root.entries("/sys/block").value_or(std::vector<std::string>{}))
        set += n + "=" + root.readText("/sys/block/" + n + "/size", 64).value_or("") + ";";
    return set;
}

void DeviceWatcher::readEvents() {
    char buffer[8192];
    bool block = false;
    for (;;) {
        // One byte is kept back so the terminator below never writes past the buffer.
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer - 1, 0);
        // The socket is non-blocking, so this loop ends when the queue is empty.
        if (n <= 0) break;
        buffer[n] = 0;
        // "action@devpath" then NUL-separated KEY=value pairs.
        for (const char* p = buffer; p < buffer + n; p += std::strlen(p) + 1)
            if (std::strcmp(p, "SUBSYSTEM=block") == 0) block = true;
    }
    // Events from other subsystems are read and dropped without touching the timer.
    if (block) settle_.start();
}

void DeviceWatcher::look() {
    const std::string now = DeviceSet();
    if (now != last_) {
        last_ = now;
        emit devicesChanged();
    }
}

}  // namespace loader::card
