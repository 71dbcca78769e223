/*
 * Gives the system temporary folder, always ending in '/', or "/tmp" when the lookup fails or
 * returns nothing.
 */
#include <filesystem>
#include <system_error>

#include "platform/files/temp_folder.h"

namespace platform {

std::string SystemTempFolder::path() {
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).string();
    if (ec || dir.empty()) dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace platform
