#pragma once
// Large-buffer file reading and writing for the conversion: a recording of
// several minutes passes through in a few dozen system calls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/input_file.h"

namespace converter {

class InputFile {
public:
    // Opens a regular file, without blocking: a FIFO or a device is refused
    // (notRegular() then says so), never read.
    bool open(const std::string& path);
    bool notRegular() const { return notRegular_; }
    ~InputFile() { close(); }
    void close();

    // Reads up to size bytes; fewer only at the end of the file or on error.
    std::size_t read(void* to, std::size_t size);
    // Moves forward by count bytes. Past the end is allowed: the next read
    // then comes back empty.
    void skip(uint64_t count);

private:
    platform::InputFile input_;
    std::FILE* file_ = nullptr;
    bool notRegular_ = false;
};

// The voice file is written under a temporary name beside its target and
// takes the target's name only on commit(); until then an older voice file
// stays as it was, and a link or device at the name is never written through.
class OutputFile {
public:
    // Makes the temporary; false if the target is no regular file
    // (notRegularTarget()) or the folder takes no new file.
    bool open(const std::string& path);
    ~OutputFile() = default;  // an uncommitted file is discarded

    void write(const void* from, std::size_t size);
    // Hands the buffered bytes to the disk and puts the file in place; false
    // if any write since open failed (a full disk), the target untouched.
    bool commit();
    bool failed() const { return failed_; }
    bool notRegularTarget() const {
        return file_.error() == platform::AtomicFile::Error::NotRegularTarget;
    }

private:
    void flushBuffer();

    platform::AtomicFile file_;
    std::vector<uint8_t> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace converter
