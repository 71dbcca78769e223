#pragma once
// Large-buffer file reading and writing for the conversion: a recording of
// several minutes passes through in a few dozen system calls.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/files/input_file.h"

namespace converter {

// What the WAV reader reads from: a file, or bytes in memory.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Up to size bytes; fewer only at the end or on an error.
    virtual std::size_t read(void* to, std::size_t size) = 0;
    // Moves forward by count bytes; past the end the next read comes back empty.
    virtual void skip(uint64_t count) = 0;
};

class MemoryByteStream : public ByteStream {
public:
    MemoryByteStream(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(void* to, std::size_t size) override;
    void skip(uint64_t count) override;

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Where the voice's bytes go: a file, or memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const void* from, std::size_t size) = 0;
    // A write failed (a full disk); the rest is not written.
    virtual bool failed() const = 0;
};

// A recording read from its file in large blocks, through the one opener
// of every input.
class FileByteStream : public ByteStream {
public:
    // Opens a regular file as every input is opened: a FIFO or a device is
    // refused (input() then says why), never read.
    bool open(const std::string& path);
    const platform::InputFile& input() const { return input_; }
    ~FileByteStream() override { close(); }
    void close();

    // Reads up to size bytes; fewer only at the end of the file or on error.
    std::size_t read(void* to, std::size_t size) override;
    // Moves forward by count bytes. Past the end is allowed: the next read
    // then comes back empty.
    void skip(uint64_t count) override;

private:
    platform::InputFile input_;
    std::FILE* file_ = nullptr;
};

// The voice file is written under a temporary name beside its target and
// takes the target's name only on commit(); until then an older voice file
// stays as it was, and a link or device at the name is never written through.
class OutputFile : public ByteSink {
public:
    // Makes the temporary; false if the target is no regular file
    // (notRegularTarget()) or the folder takes no new file.
    bool open(const std::string& path);
    ~OutputFile() override = default;  // an uncommitted file is discarded

    void write(const void* from, std::size_t size) override;
    // Replaces bytes already written at offset (a header filled in at the end).
    void rewrite(uint64_t offset, const void* from, std::size_t size);
    // Cuts the file to size bytes.
    void truncate(uint64_t size);
    // Hands everything written to the disk and lets go of the buffer: what
    // is left for commit() is putting the file in place. False if a write
    // failed.
    bool settle();
    // Hands the buffered bytes to the disk and puts the file in place; false
    // if any write since open failed (a full disk), the target untouched.
    bool commit();
    bool failed() const override { return failed_; }
    bool notRegularTarget() const {
        return file_.error() == platform::AtomicFile::Error::NotRegularTarget;
    }
    // The disk (or the user's quota) had no room for the file.
    bool outOfRoom() const;
    // The file the voice will be once committed, by device and inode; false
    // when nothing is open.
    bool identity(dev_t* device, ino_t* inode) const;

private:
    void flushBuffer();

    platform::AtomicFile file_;
    std::vector<uint8_t> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace converter
