#include "loader/card/device_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <vector>

namespace loader::card {

namespace {

constexpr int kPollMs = 2000;
// A card coming in raises several events, and its partitions are read
// after the first: one rebuild once things have settled.
constexpr int kSettleMs = 400;

std::string firstLine(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

}  // namespace

DeviceWatcher::DeviceWatcher(std::string sysroot, QObject* parent) : QObject(parent), sysroot_(std::move(sysroot)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        last_ = DeviceSet();
        emit devicesChanged();
    });
    last_ = DeviceSet();
    if (sysroot_.empty()) {
        socket_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = 1;  // the kernel's own events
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
    delete notifier_;
    if (socket_ >= 0) ::close(socket_);
}

std::string DeviceWatcher::DeviceSet() const {
    std::vector<std::string> names;
    const std::string folder = sysroot_ + "/sys/block";
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string set;
    for (const auto& n : names) set += n + "=" + firstLine(folder + "/" + n + "/size") + ";";
    return set;
}

void DeviceWatcher::readEvents() {
    char buffer[8192];
    bool block = false;
    for (;;) {
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer - 1, 0);
        if (n <= 0) break;
        buffer[n] = 0;
        // "action@devpath" then NUL-separated KEY=value pairs.
        for (const char* p = buffer; p < buffer + n; p += std::strlen(p) + 1)
            if (std::strcmp(p, "SUBSYSTEM=block") == 0) block = true;
    }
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
