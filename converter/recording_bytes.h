#pragma once
// The bytes of a recording as libsndfile reads them: from a file the
// converter opened itself, or from memory. libsndfile never opens a path
// of its own, so what it reads is exactly what was checked here, and no
// more than the file held when it was opened.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace converter {

class RecordingBytes {
public:
    virtual ~RecordingBytes() = default;
    // Fixed for the whole read.
    virtual int64_t size() const = 0;
    // Up to `count` bytes from `offset` (0 <= offset <= size()); fewer only
    // at the end or on a read error.
    virtual std::size_t readAt(int64_t offset, void* to, std::size_t count) = 0;
};

class MemoryRecordingBytes : public RecordingBytes {
public:
    explicit MemoryRecordingBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    int64_t size() const override { return int64_t(bytes_.size()); }
    std::size_t readAt(int64_t offset, void* to, std::size_t count) override;

private:
    std::span<const uint8_t> bytes_;
};

class FileRecordingBytes : public RecordingBytes {
public:
    // A regular file, opened without blocking (a FIFO or a device at the
    // path must not hang the batch); nullptr when there is none to read.
    static std::unique_ptr<FileRecordingBytes> Open(const std::string& path);
    ~FileRecordingBytes() override;
    FileRecordingBytes(const FileRecordingBytes&) = delete;
    FileRecordingBytes& operator=(const FileRecordingBytes&) = delete;

    int64_t size() const override { return size_; }
    std::size_t readAt(int64_t offset, void* to, std::size_t count) override;

private:
    FileRecordingBytes(int fd, int64_t size) : fd_(fd), size_(size) {}
    int fd_;
    int64_t size_;
};

}  // namespace converter
