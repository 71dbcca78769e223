#pragma once
// `sndload <args>` run in the test's own process, its streams caught.
#include <sstream>
#include <string>
#include <vector>

#include "loader/cli/command_line.h"

namespace loader::cli::testing {

struct CliRun {
    int status;
    std::string out, err;
};

// args are bytes, as the program gets them; input answers the questions.
inline CliRun sndload(const std::vector<std::string>& args, const std::string& input = "") {
    std::ostringstream out, err;
    std::istringstream in(input);
    Console console{out, err, in};
    const int status = RunCommandLine(args, console);
    return {status, out.str(), err.str()};
}

}  // namespace loader::cli::testing
