#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

// Stays well below NAME_MAX with the prefix and suffix around it.
constexpr std::size_t kMaxBaseInTempName = 160;
constexpr int kCreateAttempts = 32;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 16 characters from the kernel's random source: another user of a shared
// folder cannot plant a file or a link at the name beforehand.
std::string randomPart() {
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += std::size_t(n);
        else if (errno != EINTR) break;
    }
    std::string out;
    for (std::size_t i = 0; i < sizeof bytes; ++i) out += kAlphabet[bytes[i] % 36];
    return out;
}

// What sits at the target: 0 nothing, 1 a regular file (mode in *mode),
// -1 anything else or an error other than "not there".
int inspectTarget(const std::string& target, mode_t* mode, int* err) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0) {
        *err = errno;
        return errno == ENOENT ? 0 : -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *err = EEXIST;
        return -1;
    }
    *mode = st.st_mode & 0777;
    return 1;
}

// Puts the finished temporary at the target only if nothing has that name:
// the kernel refuses atomically where the file system knows how, else a
// hard link does (it never replaces either), and the temporary goes.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

bool MayReplace(const std::string& path) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
    return errno == ENOENT;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // the rename itself reaching the disk; a failure here loses nothing written
    ::close(fd);
}

std::string NotRegularTargetText(const std::string& path) {
    return "Файл " + path + " - не обычный файл, заменить его нельзя";
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::forgetTemporary() {
    interrupt_.reset();
    temp_.clear();
}

bool AtomicFile::fail(Error error, int err) {
    error_ = error;
    errno_ = err;
    return false;
}

bool AtomicFile::open(const std::string& target, Replace replace) {
    discard();
    target_ = target;
    replace_ = replace;
    failed_ = false;
    error_ = Error::None;
    errno_ = 0;
    if (target.empty() || target.back() == '/') return fail(Error::NotRegularTarget, EISDIR);
    mode_t mode = 0;
    int err = 0;
    const int at = inspectTarget(target, &mode, &err);
    if (at < 0) {
        if (replace == Replace::Never && err == EEXIST) return fail(Error::TargetExists, EEXIST);
        return fail(err == EEXIST ? Error::NotRegularTarget : Error::CannotCreate, err);
    }
    if (at == 1 && replace == Replace::Never) return fail(Error::TargetExists, EEXIST);
    // A file the user protected stays, as an open for writing would leave it.
    if (at == 1 && !MayReplace(target)) return fail(Error::CannotCreate, EACCES);

    const std::string folder = folderOf(target);
    std::string base = baseOf(target);
    if (base.size() > kMaxBaseInTempName) base.resize(kMaxBaseInTempName);
    int fd = -1;
    // An interrupt between creating the temporary and registering it would
    // leave it behind: the two happen with those signals held back.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signal);
    pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
        temp_ = folder + "/." + base + "." + randomPart() + ".part";
        // O_EXCL never opens an existing name, link or not; O_NOFOLLOW says so twice.
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    err = errno;
    if (fd >= 0) interrupt_.emplace(temp_);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) {
        temp_.clear();
        return fail(Error::CannotCreate, err);
    }
    struct stat st {};
    fstat(fd, &st);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        err = errno;
        ::close(fd);
        unlink(temp_.c_str());
        forgetTemporary();
        return fail(Error::CannotCreate, err);
    }
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (!stream_ || failed_) return false;
    if (size > 0 && std::fwrite(data, 1, size, stream_) != size) {
        failed_ = true;
        errno_ = errno;
    }
    return !failed_;
}

bool AtomicFile::sync() {
    if (!stream_ || failed_) return false;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) || fdatasync(fileno(stream_)) != 0) {
        failed_ = true;
        errno_ = errno;
    }
    return !failed_;
}

bool AtomicFile::commit(FolderSync folderSync) {
    if (!stream_) return error_ == Error::None ? fail(Error::CannotCreate, EBADF) : false;
    const int fd = fileno(stream_);
    auto give_up = [&](Error error, int err) {
        discard();
        return fail(error, err);
    };
    if (failed_) return give_up(Error::WriteFailed, errno_ ? errno_ : EIO);
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return give_up(Error::WriteFailed, errno);
    // The target is looked at again: it may have appeared or changed since open().
    mode_t mode = 0;
    int err = 0;
    const int at = inspectTarget(target_, &mode, &err);
    if (replace_ == Replace::Never && at != 0) return give_up(Error::TargetExists, EEXIST);
    if (at < 0)
        return give_up(err == EEXIST ? Error::NotRegularTarget : Error::CannotReplace, err);
    if (at == 1 && !MayReplace(target_)) return give_up(Error::CannotCreate, EACCES);
    if (at == 1 && fchmod(fd, mode) != 0) return give_up(Error::CannotReplace, errno);
    // The data is on the disk before the name points at it: a crash right
    // after the rename cannot leave an empty or partial file under the name.
    if (fdatasync(fd) != 0) return give_up(Error::WriteFailed, errno);
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) {
        err = errno;
        unlink(temp_.c_str());
        forgetTemporary();
        return fail(Error::WriteFailed, err);
    }
    if (replace_ == Replace::Never) {
        if ((err = renameNoReplace(temp_, target_)) != 0) {
            unlink(temp_.c_str());
            forgetTemporary();
            return fail(err == EEXIST ? Error::TargetExists : Error::CannotReplace, err);
        }
    } else if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        err = errno;
        unlink(temp_.c_str());
        forgetTemporary();
        return fail(err == EISDIR ? Error::NotRegularTarget : Error::CannotReplace, err);
    }
    forgetTemporary();
    if (folderSync == FolderSync::Now) SyncFolder(folderOf(target_));
    return true;
}

void AtomicFile::discard() {
    if (!stream_) return;
    // Only the file this object created is removed: if the name has been
    // taken over meanwhile, whatever is there now is not ours to delete.
    struct stat st {};
    if (!temp_.empty() && lstat(temp_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
        unlink(temp_.c_str());
    std::fclose(stream_);
    stream_ = nullptr;
    forgetTemporary();
}

}  // namespace platform
