#pragma once
// A folder that stands in for the machine's root (`--sysroot`): sysfs, the
// mount table and the device nodes are read below it, and nothing read,
// looked into or unmounted may lie outside it once links are resolved. A
// prepared tree can then never lead the loader to a real file or mount. With
// no folder the paths are the machine's own and nothing is confined.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ConfinedRoot {
public:
    explicit ConfinedRoot(std::string folder = {});
    ~ConfinedRoot();
    ConfinedRoot(const ConfinedRoot&) = delete;
    ConfinedRoot& operator=(const ConfinedRoot&) = delete;

    bool confined() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }
    // Where a path of the machine ("/sys/block") lies in the tree, as text.
    std::string underRoot(const std::string& path) const { return folder_ + path; }

    // Opens a path of the machine. Below a folder every step, and every link
    // followed, must stay below it: -1 with errno EXDEV otherwise.
    int open(const std::string& path, int flags) const;
    // True when the path, links resolved, lies below the folder (always
    // without one). A path that does not exist lies nowhere: false.
    bool inside(const std::string& path) const;

    // A small file read whole; nullopt when it cannot be read or leads out.
    // *cut is set when the file is longer than limit (the text is then the
    // first limit bytes).
    std::optional<std::string> readText(const std::string& path, std::size_t limit, bool* cut = nullptr) const;
    // The names in a folder (without "." and ".."), in natural device order;
    // nullopt when the folder cannot be read, its reading breaks off, or it
    // leads out.
    std::optional<std::vector<std::string>> entries(const std::string& path) const;
    // The path, every link resolved, as the machine names it: below the
    // folder when confined. Empty with errno set (EXDEV: it leads out) when
    // it cannot be resolved. Nothing of it is kept open.
    std::string resolve(const std::string& path) const;
    // The text of a symbolic link, empty when it is none or leads out.
    std::string linkTarget(const std::string& path) const;
    // Whether a regular file is there.
    bool isFile(const std::string& path) const;

private:
    std::string folder_;
    int rootFd_ = -1;
};

}  // namespace platform
