#pragma once
// A loop device over a sparse file, attached for one test and always
// detached again. Tests that need one skip, saying why, where the machine
// does not allow it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace loader::card::testing {

class LoopDevice {
public:
    // Attaches a loop device over a new sparse file of `bytes` bytes; one the
    // kernel keeps read-only when readOnly.
    static std::unique_ptr<LoopDevice> Attach(const std::filesystem::path& backing, uint64_t bytes,
                                              std::string* why, bool readOnly = false) {
        {
            std::FILE* f = std::fopen(backing.c_str(), "wb");
            if (!f || ::ftruncate(::fileno(f), off_t(bytes)) != 0) {
                if (f) std::fclose(f);
                *why = "cannot create " + backing.string();
                return nullptr;
            }
            std::fclose(f);
        }
        return AttachFile(backing, why, readOnly);
    }
    // Attaches a loop device over a file that exists already (one a FUSE
    // file system serves).
    static std::unique_ptr<LoopDevice> AttachFile(const std::filesystem::path& backing, std::string* why,
                                                  bool readOnly = false) {
        const std::string command =
            std::string("losetup --find --show ") + (readOnly ? "--read-only " : "") + "'" + backing.string() + "' 2>&1";
        std::FILE* p = ::popen(command.c_str(), "r");
        if (!p) {
            *why = "cannot run losetup";
            return nullptr;
        }
        char line[512] = {};
        const bool got = std::fgets(line, sizeof line, p) != nullptr;
        const int status = ::pclose(p);
        std::string path = got ? line : "";
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        struct stat st {};
        if (status != 0 || path.rfind("/dev/loop", 0) != 0 || ::stat(path.c_str(), &st) != 0 ||
            !S_ISBLK(st.st_mode)) {
            *why = "losetup is not permitted here: " + path;
            if (path.rfind("/dev/loop", 0) == 0) std::system(("losetup -d " + path).c_str());
            return nullptr;
        }
        auto loop = std::unique_ptr<LoopDevice>(new LoopDevice);
        loop->path = path;
        loop->backing = backing;
        loop->devNumber = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
        return loop;
    }
    ~LoopDevice() {
        std::system(("losetup -d " + path + " 2>/dev/null").c_str());
        std::error_code ec;
        std::filesystem::remove(backing, ec);
    }

    std::string path;
    std::string devNumber;
    std::filesystem::path backing;

private:
    LoopDevice() = default;
};

// The first bytes of a device as they are on it, past the system's cache.
inline std::string ReadDevice(const std::string& path, std::size_t bytes) {
    std::string data(bytes, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT);
    std::size_t got = 0;
    if (fd >= 0) {
        void* aligned = nullptr;
        const std::size_t span = (bytes + 4095) / 4096 * 4096;
        if (::posix_memalign(&aligned, 4096, span) == 0) {
            const ssize_t n = ::pread(fd, aligned, span, 0);
            if (n > 0) got = std::min<std::size_t>(bytes, std::size_t(n));
            std::memcpy(data.data(), aligned, got);
            std::free(aligned);
        }
        ::close(fd);
    }
    data.resize(got);
    return data;
}

}  // namespace loader::card::testing
