// Arbitrary argument lists (NUL-separated bytes) through the loader's
// command-line parsing, with the options of `build`: parsing ends with a
// status, whose message stays on its lines whatever bytes came, or with every
// accepted argument kept, in order. No command runs, no file is opened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "loader/cli/arguments.h"
#include "loader/cli/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    loader::cli::Args args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += char(data[i]);
    }
    loader::cli::OpensWindow(args);
    loader::cli::ArgumentParser parser(
        "build", "build",
        {{{"model"}, "model", "A|B", "--model needs A or B"},
         {{"list"}, "list", "LISTFILE", "--list needs a list file"},
         {{"o", "output"}, "output", "IMAGE", "--output needs a file name"},
         {{"yes"}, "yes"}},
        "[VOICE.trv]...", "voices");
    std::ostringstream out, err;
    std::istringstream in;
    loader::cli::Console console{out, err, in};
    if (const auto done = parser.parse(args, console)) {
        if (*done != 0 && *done != 2) std::abort();
        // What the user typed comes back escaped: no escape sequence, no
        // carriage return reaches the terminal.
        for (const char c : err.str())
            if ((unsigned char)c < 0x20 && c != '\n') std::abort();
        return 0;
    }
    std::size_t values = 0, named = 0, others = 0;
    for (const char* name : {"model", "list", "output"}) values += parser.values(name).size();
    for (const auto& a : parser.inOrder()) {
        if (a.option == "yes") continue;
        (a.option.empty() ? others : named) += 1;
    }
    if (named != values || others != parser.positional().size()) std::abort();
    return 0;
}
