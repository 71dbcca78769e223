#pragma once
// Large-buffer file reading and writing for the conversion: a recording of
// several minutes passes through in a few dozen system calls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace converter {

class InputFile {
public:
    // Opens a regular file (or anything readable that is not a folder).
    bool open(const std::string& path);
    ~InputFile() { close(); }
    void close();

    // Reads up to size bytes; fewer only at the end of the file or on error.
    std::size_t read(void* to, std::size_t size);
    // Moves forward by count bytes. Past the end is allowed: the next read
    // then comes back empty.
    void skip(uint64_t count);

private:
    std::FILE* file_ = nullptr;
};

class OutputFile {
public:
    // Creates the file, or empties an existing one.
    bool open(const std::string& path);
    ~OutputFile() { close(); }

    void write(const void* from, std::size_t size);
    // Hands the buffered bytes to the file and closes it; false if any write
    // since open failed (a full disk).
    bool close();
    bool failed() const { return failed_; }

private:
    void flushBuffer();

    std::FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace converter
