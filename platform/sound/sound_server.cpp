/*
 * Decides whether a PulseAudio-style sound server can be reached before Qt Multimedia is asked for
 * a device. SoundServerSockets builds candidate socket paths from PULSE_SERVER or, when that is
 * unset, from the runtime folders and two system paths. SoundServerAnswers goes through them in
 * that order and stops at the first that cannot be checked (an empty path) or that takes a
 * non-blocking Unix-socket connect. Nothing is kept between calls, so each call reads the
 * environment and probes again.
 */
#include "platform/sound/sound_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace platform {
namespace {

std::string environment(const char* name) {
    // An unset variable and a set but empty one both come back empty, and callers treat both as
    // absent.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A socket that takes the connection (or is too busy to take it at once) has
// a server behind it; a missing socket, or one nobody listens on, has none.
bool listening(const std::string& path) {
    sockaddr_un address{};
    // The zeroed address keeps a terminating zero only if the path is shorter than sun_path, so
    // longer paths are refused rather than cut.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    // Non-blocking, so a server with a full backlog makes connect report EAGAIN or EINPROGRESS
    // instead of stalling the caller.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // ECONNREFUSED (a socket file with no listener) and ENOENT (no file) both end up false.
    const bool answers = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answers;
}

}  // namespace

std::vector<std::string> SoundServerSockets() {
    std::vector<std::string> sockets;
    const std::string named = environment("PULSE_SERVER");
    if (!named.empty()) {
        std::istringstream entries(named);
        std::string entry;
        // Entries are split on whitespace, and each entry adds one path to the list.
        while (entries >> entry) {
            if (entry.front() == '{') {
                const auto close = entry.find('}');
                // "{abc}unix:/run/x" becomes "unix:/run/x"; a brace that is never closed leaves
                // nothing.
                entry = close == std::string::npos ? "" : entry.substr(close + 1);
            }
            // "unix:/run/x" gives "/run/x"; an entry that is neither this nor an absolute path,
            // such as "tcp:host", is added as an empty path.
            if (entry.rfind("unix:", 0) == 0) sockets.push_back(entry.substr(5));
            else if (entry.front() == '/') sockets.push_back(entry);
            else sockets.push_back("");
        }
        // Once PULSE_SERVER is set, none of the default folders are added.
        return sockets;
    }
    if (const std::string runtime = environment("PULSE_RUNTIME_PATH"); !runtime.empty())
        sockets.push_back(runtime + "/native");
    if (const std::string runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty())
        sockets.push_back(runtime + "/pulse/native");
    sockets.push_back("/run/pulse/native");  // a server for the whole system
    sockets.push_back("/var/run/pulse/native");
    return sockets;
}

bool SoundServerAnswers() {
    for (const std::string& socket : SoundServerSockets())
        if (socket.empty() || listening(socket)) return true;
    return false;
}

}  // namespace platform
