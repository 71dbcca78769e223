#pragma once
// A half-written file must not outlive the command-line program that was
// writing it: an image build stopped with Ctrl+C, a kill or a closed terminal
// would otherwise leave hundreds of megabytes behind. Writers register the
// temporary they are filling; on SIGINT, SIGTERM or SIGHUP every registered
// file is removed and the program ends as the signal would have ended it.
#include <string>

namespace platform {

// Installs the handlers; the command-line programs call it once at start.
// Without it registration still works and costs nothing.
void InstallInterruptCleanup();

// Registers path for removal on an interrupt for as long as it lives. Call
// release() once the file is no longer a temporary (renamed into place or
// already removed).
class RemoveOnInterrupt {
public:
    explicit RemoveOnInterrupt(const std::string& path);
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

    void release();

private:
    int slot_ = -1;
};

}  // namespace platform
