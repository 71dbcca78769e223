/*
 * Keeps every lookup below the folder opened once as rootFd_: open hands each path, stripped of
 * its leading slashes, to openat2, so the kernel itself refuses any step or link that leaves the
 * folder, and where openat2 is missing it resolves with realpath and compares prefixes. When
 * confined, every reading method opens through open and so inherits that check, closing what it
 * opened before it returns. Without a folder, open is the plain system call.
 */
#include "platform/devices/confined_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/devices/block_devices.h"

namespace platform {

namespace {

// "/sys/block" becomes "sys/block", relative to rootFd_; "/" or "" becomes ".", the folder itself.
std::string relative(const std::string& path) {
    std::size_t i = 0;
    while (i < path.size() && path[i] == '/') ++i;
    return i == path.size() ? std::string(".") : path.substr(i);
}

// Empty on any realpath failure, a missing path among them, with errno as realpath left it;
// callers take empty as unresolvable.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

// Trailing slashes go so that underRoot joins "/tree/" and "/sys" without a doubled slash; a
// folder of "/" alone thus becomes empty, that is unconfined. A folder that cannot be opened
// leaves rootFd_ at -1, and open then fails with ENOENT.
ConfinedRoot::ConfinedRoot(std::string folder) : folder_(std::move(folder)) {
    while (!folder_.empty() && folder_.back() == '/') folder_.pop_back();
    if (!folder_.empty())
        rootFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

ConfinedRoot::~ConfinedRoot() {
    if (rootFd_ >= 0) ::close(rootFd_);
}

int ConfinedRoot::open(const std::string& path, int flags) const {
    // openat2 refuses O_PATH with any flag that only an open for I/O has.
    flags |= (flags & O_PATH) ? O_CLOEXEC : O_CLOEXEC | O_NOCTTY;
    if (!confined()) return ::open(path.c_str(), flags);
    if (rootFd_ < 0) {
        errno = ENOENT;
        return -1;
    }
    open_how how {};
    how.flags = uint64_t(flags);
    // RESOLVE_BENEATH fails with EXDEV any "..", absolute path or link that would climb above
    // rootFd_; RESOLVE_NO_MAGICLINKS refuses the /proc kind of link, which could jump anywhere.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const std::string rel = relative(path);
    const long fd = ::syscall(SYS_openat2, rootFd_, rel.c_str(), &how, sizeof how);
    // Only ENOSYS falls through to the fallback; any other failure, EXDEV included, stands.
    if (fd >= 0 || errno != ENOSYS) return int(fd);
    // A kernel before openat2: resolve first, then open what was resolved.
    const std::string root = resolved(folder_);
    const std::string target = resolved(underRoot("/" + rel));
    if (target.empty()) return -1;
    // The trailing slash in the prefix keeps a sibling such as "/tree2" from passing for "/tree";
    // the folder itself counts as inside.
    if (root.empty() || (target != root && target.rfind(root + "/", 0) != 0)) {
        errno = EXDEV;
        return -1;
    }
    return ::open(target.c_str(), flags);
}

bool ConfinedRoot::inside(const std::string& path) const {
    const int fd = open(path, O_PATH);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Cleared first, so a caller sees false on every failure path.
std::optional<std::string> ConfinedRoot::readText(const std::string& path, std::size_t limit, bool* cut) const {
    if (cut) *cut = false;
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Only plain files are read: a folder cannot be, and a FIFO, socket or device node could hand
    // out reads that block or never end.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) ||
        S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    bool failed = false;
    // One byte past the limit tells a file of exactly the limit from a longer one.
    while (text.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true;
        if (got <= 0) break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fd);
    // A read error after some bytes discards them too: part of a file is never returned as the
    // whole.
    if (failed) return std::nullopt;
    // With limit 4, a five-byte file comes back as its first four bytes with *cut true; a
    // four-byte file comes back whole with *cut false.
    if (text.size() > limit) {
        text.resize(limit);
        if (cut) *cut = true;
    }
    return text;
}

std::optional<std::vector<std::string>> ConfinedRoot::entries(const std::string& path) const {
    const int fd = open(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    // readdir tells the end from a failure only by errno.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        errno = 0;
    }
    const int e = errno;
    ::closedir(dir);
    if (e != 0) {
        errno = e;
        return std::nullopt;
    }
    // Sorted so "sdb" comes before "sdaa" and "mmcblk2" before "mmcblk10", whatever order the
    // folder gives.
    std::sort(names.begin(), names.end(), DeviceNameLess);
    return names;
}

std::string ConfinedRoot::resolve(const std::string& path) const {
    if (!confined()) return resolved(path);
    // Opened below the folder, so that every step is checked; the name the
    // kernel gives the opened folder is the path resolved.
    const int fd = open(path, O_PATH);
    if (fd < 0) return {};
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink does not terminate the buffer; the string is built from the length n instead.
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    const int e = errno;
    ::close(fd);
    if (n <= 0) {
        errno = e;
        return {};
    }
    const std::string real(buffer, std::size_t(n));
    const std::string root = resolved(folder_);
    // The kernel's name is checked against the resolved folder once more, and a name that is not
    // absolute is taken as leading out.
    if (root.empty() || real.empty() || real[0] != '/' || (real != root && real.rfind(root + "/", 0) != 0)) {
        errno = EXDEV;
        return {};
    }
    return real;
}

std::string ConfinedRoot::linkTarget(const std::string& path) const {
    const auto slash = path.rfind('/');
    // Only the parent goes through the confined open; the last name is read with readlinkat, so
    // the link itself is read, not followed. "/sys/dev/block/8:16" opens "/sys/dev/block" and
    // reads "8:16"; a name without a slash is looked up in "/".
    const std::string parent = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int fd = open(parent, O_PATH | O_DIRECTORY);
    if (fd < 0) return {};
    char buffer[4096];
    const ssize_t n = ::readlinkat(fd, name.c_str(), buffer, sizeof buffer - 1);
    ::close(fd);
    // Empty covers a path that is no link and any failure alike.
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

bool ConfinedRoot::isFile(const std::string& path) const {
    const int fd = open(path, O_PATH);
    if (fd < 0) return false;
    struct stat st {};
    // Opened with O_PATH, so no read permission is needed; a link is followed and judged by what
    // it leads to.
    const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return file;
}

}  // namespace platform
