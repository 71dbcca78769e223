#pragma once
// Where a command-line program talks, and how it ends.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace platform::cli {

// Exit statuses of every command line.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The words after the program's name (or its verb), as the bytes the user
// gave: a file name need not be UTF-8.
using Args = std::vector<std::string>;

// Results on out, messages on err, answers to questions from in.
struct Console {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    // A person watches err (a terminal): long jobs show their progress there.
    bool showsProgress = false;
};

}  // namespace platform::cli
