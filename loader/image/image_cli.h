#pragma once
// The card image commands of `sndload`: `build` and `inspect`.

namespace loader::image {

// Runs `sndload build ...` or `sndload inspect ...` headless. Returns the
// exit status, or -1 when argv[1] names none of these commands.
int RunCardImageCli(int argc, char** argv);

}  // namespace loader::image
