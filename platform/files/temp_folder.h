#pragma once
// The user's temporary folder, where the loader builds its card image file.
#include <string>

namespace platform {

class TempFolder {
public:
    virtual ~TempFolder() = default;
    // The folder's path, ending with a separator.
    virtual std::string path() = 0;
};

// $TMPDIR when set, else the system's temporary folder.
class SystemTempFolder : public TempFolder {
public:
    std::string path() override;
};

}  // namespace platform
