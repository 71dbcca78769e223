#pragma once
// Every file the programs write (voice files, lists, card images, pictures)
// goes through AtomicFile: the bytes go to a temporary file with an
// unpredictable name in the target's folder, created exclusively and never
// through a link, are flushed to the disk, and only then renamed over the
// target. A reader of the target sees the old file or the complete new one;
// a failed or cancelled write leaves the target as it was and removes only
// the temporary it created. Only a regular file (or nothing) is replaced: a
// device node, a FIFO, a link or a folder at the target is refused before
// anything is written. A file the user may not write (a voice or an image
// made read-only) is not replaced either: the rename would get past the
// protection that an open for writing respects. A file made exclusively
// (Replace::Never) takes its name only if nothing has it yet.
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/files/interrupt_cleanup.h"

namespace platform {

class AtomicFile {
public:
    enum class Error {
        None,
        NotRegularTarget,  // the target exists and is no regular file
        CannotCreate,      // the temporary could not be made (no folder, no rights)
        WriteFailed,       // a write, the flush or the sync failed (a full disk)
        CannotReplace,     // the rename over the target failed
        TargetExists,      // Replace::Never and something has the name
    };
    // Whether an existing file at the target is replaced.
    enum class Replace { Allowed, Never };

    AtomicFile() = default;
    ~AtomicFile();  // discards an uncommitted file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the target and creates the temporary beside it. False with
    // error() set; nothing is created then. An existing file the user may
    // not write is CannotCreate (EACCES), as an open for writing would be.
    bool open(const std::string& target, Replace replace = Replace::Allowed);
    bool isOpen() const { return stream_ != nullptr; }

    // The temporary as a buffered stream (seekable, for writers that fill in
    // a directory at the end); its descriptor is fileno(stream()).
    std::FILE* stream() const { return stream_; }
    // Writes all of data; false (and the file failed) on a short write.
    bool write(const void* data, std::size_t size);
    // Flushes and syncs the data to the disk now, so that a later commit()
    // has only the rename left to do (a batch syncs its files on workers and
    // puts them in place in order on one thread). False, and the file
    // failed, when the disk refuses.
    bool sync();
    // Marks the file failed: commit() will refuse it.
    void setFailed() { failed_ = true; }

    // Flushes, syncs the data to the disk and renames the temporary over the
    // target. A replaced file's permission bits are kept; a new file has
    // 0666 under the umask. False with error() set, the temporary removed.
    // The folder is synced too, so the new name is on the disk; a writer of
    // many files into one folder may sync it once for all (SyncFolder).
    enum class FolderSync { Now, ByCaller };
    bool commit(FolderSync folderSync = FolderSync::Now);
    // Drops the temporary; the target stays untouched.
    void discard();

    Error error() const { return error_; }
    // errno of the failing call, for diagnostics.
    int systemError() const { return errno_; }
    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temp_; }
    // The file written (device and inode), still so after commit(): a writer
    // that removes its files again removes only those that are still its own.
    dev_t device() const { return dev_; }
    ino_t inode() const { return ino_; }

private:
    bool fail(Error error, int err);
    void forgetTemporary();

    std::string target_;
    std::string temp_;
    std::FILE* stream_ = nullptr;
    // A Ctrl+C or kill while the temporary exists removes it.
    std::optional<RemoveOnInterrupt> interrupt_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool failed_ = false;
    Replace replace_ = Replace::Allowed;
    Error error_ = Error::None;
    int errno_ = 0;
};

// The user's message for a target that is not a regular file, naming it.
std::string NotRegularTargetText(const std::string& path);

// Whether the user may write the existing file at path (the effective
// user, as an open for writing is judged); true when nothing is there.
bool MayReplace(const std::string& path);

// Syncs a folder, so that the names committed in it are on the disk.
void SyncFolder(const std::string& folder);

}  // namespace platform
