#pragma once
// Test double: a temporary folder fixed by the test.
#include <string>

#include "platform/files/temp_folder.h"

namespace platform::testing {

class FixedTempFolder : public TempFolder {
public:
    explicit FixedTempFolder(std::string dir = "/nonexistent/tmp/") : dir_(std::move(dir)) {}
    std::string path() override { return dir_; }

private:
    std::string dir_;
};

}  // namespace platform::testing
