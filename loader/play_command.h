#pragma once
// sndload play VOICE.trv [--seconds S]: plays a voice through the sound
// output without the window, once through or looped for S seconds, so that
// a person can hear a voice and a script can check it.
#include <ostream>
#include <string>
#include <vector>

namespace loader {

// args are the words after "play". Exit status: 0 played, 1 the file cannot
// be opened, is no voice file or no sound can be played (one line on err),
// 2 bad usage; --help prints the usage on out and gives 0.
int RunPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace loader
