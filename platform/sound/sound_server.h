#pragma once
// Whether the desktop's sound server (PulseAudio, or PipeWire in its place)
// is there to be reached now. Qt Multimedia connects to the server once, the
// first time the program asks it for a device, and when that connection
// cannot even be started (no server yet, as when the desktop's sound comes up
// after the loader) it never tries again for the life of the program. So the
// sound output asks here first, and leaves Qt alone until a server answers.
#include <string>
#include <vector>

namespace platform {

// The server's sockets as the sound library looks for them: those named by
// PULSE_SERVER ("unix:PATH", a plain path; "{machine}" prefixes dropped),
// else the user's and the system's runtime folders. An entry of another kind
// (a TCP server) comes back as an empty path: it cannot be checked ahead.
std::vector<std::string> SoundServerSockets();

// True when one of the sockets takes a connection now, or when a server is
// named that cannot be checked ahead (the library is left to try it).
bool SoundServerAnswers();

}  // namespace platform
