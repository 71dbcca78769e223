#pragma once
// Every file the programs read (recordings, voice files, lists, images,
// settings) is opened through InputFile: opened without blocking (a FIFO
// cannot hang the program), then the open descriptor itself is checked to be
// what the caller accepts, so nothing can be swapped in between the check
// and the read. Callers bound what they read by size().
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

enum class InputKind {
    RegularFile,            // recordings, voices, lists, settings
    RegularOrBlockDevice,   // card images: a card can be read back from its device
};

class InputFile {
public:
    enum class Problem {
        None,
        NotFound,     // nothing at the path
        CannotOpen,   // there, but not readable (rights, I/O error)
        NotAccepted,  // a folder, FIFO, socket or device where a file is wanted
    };

    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;

    // Follows links (a voice may well be a link), never blocks.
    static InputFile Open(const std::string& path, InputKind kind = InputKind::RegularFile);

    bool ok() const { return fd_ >= 0; }
    explicit operator bool() const { return ok(); }
    Problem problem() const { return problem_; }
    // NotAccepted because a folder stands at the path: to most readers
    // simply no file, where a FIFO or a device is named for what it is.
    bool refusedFolder() const { return refusedFolder_; }
    int systemError() const { return errno_; }
    // Size in bytes when opened (a block device's capacity).
    uint64_t size() const { return size_; }
    bool isBlockDevice() const { return blockDevice_; }

    // Reads up to size bytes from the current position, retrying short reads;
    // fewer only at the end of the file. -1 on a read error.
    std::ptrdiff_t read(void* to, std::size_t size);
    // Reads up to size bytes at offset, leaving the current position alone;
    // fewer only at the end of the file. -1 on a read error.
    std::ptrdiff_t readUpTo(uint64_t offset, void* to, std::size_t size) const;
    // Reads exactly size bytes at offset; false at the end or on an error.
    bool readAt(uint64_t offset, void* to, std::size_t size) const;
    // Whether the open file still has the size and the modification and
    // change times it had when opened: another program that wrote into it
    // meanwhile (a copy that must match what it was taken from) shows here.
    bool unchangedSinceOpen() const;

    enum class ReadAllResult { Ok, TooLarge, ReadFailed };
    // The whole file, when it holds at most limit bytes; reads at most
    // limit + 1 bytes whatever the file claims or grows to.
    ReadAllResult readAll(std::string* out, std::size_t limit);

    // A buffered stream over the file, for stdio readers; the InputFile keeps
    // owning it. Made on the first call.
    std::FILE* stream();
    int fd() const { return fd_; }
    void close();

private:
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    uint64_t size_ = 0;
    bool blockDevice_ = false;
    bool refusedFolder_ = false;
    struct timespec modified_ {}, changed_ {};
    Problem problem_ = Problem::None;
    int errno_ = 0;
};

// The user's message for a path that is no regular file (a folder, a FIFO, a
// device), naming it.
std::string NotRegularFileText(const std::string& path);

}  // namespace platform
