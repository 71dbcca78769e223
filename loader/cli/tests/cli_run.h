#pragma once
// `sndload <args>` run in the test's own process, its streams caught.
#include <gtest/gtest.h>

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

// The command line and what it wrote to stderr, for a case's trace.
inline std::string Described(const std::vector<std::string>& args, const CliRun& r) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    return line + "-> " + r.err;
}

// A case of a table of runs: on success the output is `text` exactly and
// stderr stays empty; on failure nothing goes to stdout, the error names
// `text`, and bad usage (status 2) shows the usage.
inline void ExpectOutcome(const CliRun& r, int status, const std::string& text) {
    EXPECT_EQ(r.status, status);
    if (status == 0) {
        EXPECT_EQ(r.out, text);
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(text), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    if (status == 2) {
        EXPECT_NE(r.err.find("usage: sndload"), std::string::npos) << "bad usage shows the usage";
    }
}

}  // namespace loader::cli::testing
