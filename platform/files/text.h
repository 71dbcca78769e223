#pragma once
// Text helpers the windows and engines share.
#include <stdexcept>
#include <string>

namespace platform {

// An error raised by a platform service; the application's standard error
// display shows its message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decimal (optionally signed, "$"/"0x" hex accepted) to int; raises
// Error("'<text>' is not a valid integer value") otherwise.
int StrToInt(const std::string& text);

// The part of a path after the last '/' or '\\', or after the drive colon
// of "C:owl.trv".
std::string ExtractFileName(const std::string& path);

}  // namespace platform
