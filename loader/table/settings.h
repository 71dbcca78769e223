#pragma once
// The loader's optional settings file, sndload.inf, read once at start-up.
#include <optional>
#include <string>

#include "loader/image/card_layout.h"

namespace loader {

// The value of the last line "DEBUG <number>" of the file, or 0 without one.
// Lines are read 79 characters at a time; the word must open the line in
// capitals, followed by optional white space and a signed decimal number.
int ReadDebugSetting(const std::string& path);

// The model a voice list was last saved with, kept in the program's settings
// by the list's full path (the list file itself holds names only). file is
// the settings file to use; empty for the program's own.
void RememberListModel(const std::string& file, const std::string& listPath, image::DeviceModel model);
std::optional<image::DeviceModel> RememberedListModel(const std::string& file, const std::string& listPath);

// The log of cards written from the window: whether a line is appended for
// every card, and the file chosen for it (kept when logging is switched
// off, offered again when it is switched on). file as above.
struct WriteLogSetting {
    bool on = false;
    std::string path;
};
void RememberWriteLog(const std::string& file, const WriteLogSetting& setting);
WriteLogSetting RememberedWriteLog(const std::string& file);

}  // namespace loader
