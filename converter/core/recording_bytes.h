#pragma once
// The bytes of a recording as libsndfile reads them: from a file the
// converter opened itself, or from memory. libsndfile never opens a path
// of its own, so what it reads is exactly what was checked here, and no
// more than the file held when it was opened.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/input_file.h"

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
    // A recording opened as every input is (a FIFO or a device at the path
    // never hangs the batch, platform::InputFile refuses it).
    explicit FileRecordingBytes(platform::InputFile file)
        : file_(std::move(file)), size_(int64_t(file_.size())) {}
    ~FileRecordingBytes() override = default;
    FileRecordingBytes(const FileRecordingBytes&) = delete;
    FileRecordingBytes& operator=(const FileRecordingBytes&) = delete;

    int64_t size() const override { return size_; }
    std::size_t readAt(int64_t offset, void* to, std::size_t count) override;

private:
    std::size_t readFile(int64_t offset, void* to, std::size_t count);

    platform::InputFile file_;
    int64_t size_;
    // libsndfile asks for an MP3 frame at a time, a few hundred bytes: read
    // ahead so a recording takes hundreds of system calls, not tens of
    // thousands.
    std::vector<uint8_t> ahead_;
    int64_t aheadAt_ = 0;
};

}  // namespace converter
