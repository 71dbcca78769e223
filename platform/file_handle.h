#pragma once
// One owner for an open C stream: it closes the stream on every path out of
// the code that opened it. Moved, never copied, so a stream has exactly one
// owner and is closed exactly once.
#include <cstdio>
#include <string>
#include <utility>

namespace platform {

class FileHandle {
public:
    FileHandle() noexcept = default;
    explicit FileHandle(std::FILE* file) noexcept : file_(file) {}
    FileHandle(FileHandle&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            reset();
            file_ = std::exchange(other.file_, nullptr);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }

    // fopen with the given mode; an empty handle when it fails.
    static FileHandle Open(const std::string& path, const char* mode) {
        return FileHandle(std::fopen(path.c_str(), mode));
    }

    std::FILE* get() const noexcept { return file_; }
    explicit operator bool() const noexcept { return file_ != nullptr; }

    // Closes now; false when the last buffered bytes could not be written
    // (a full disk often shows only here).
    bool close() noexcept {
        if (!file_) return true;
        return std::fclose(std::exchange(file_, nullptr)) == 0;
    }
    void reset() noexcept { close(); }

private:
    std::FILE* file_ = nullptr;
};

}  // namespace platform
