/*
 * Reads a voice list file from disk and turns it into entries: it opens the file through
 * platform::InputFile, maps each opening or reading problem to a ListReadStatus with a message
 * naming the path, reads at most kMaxListBytes into memory and hands the bytes to ParseListText,
 * which sets the final status and entries.
 */
#include "loader/lists/list_file.h"

#include "platform/files/input_file.h"

namespace loader {

ListReadStatus ReadListFile(const std::string& path, std::vector<std::string>* entries,
                            std::string* error) {
    // Cleared first so that every early return leaves no entries from an earlier call.
    entries->clear();
    platform::InputFile file = platform::InputFile::Open(path);
    switch (file.problem()) {
    case platform::InputFile::Problem::None: break;
    case platform::InputFile::Problem::NotFound:
        *error = "Файл " + path + " не найден";
        return ListReadStatus::NotFound;
    case platform::InputFile::Problem::NotAccepted:
        *error = "Список " + path + " - не обычный файл";
        return ListReadStatus::Refused;
    case platform::InputFile::Problem::CannotOpen:
        *error = "Не удалось открыть список " + path;
        return ListReadStatus::Unreadable;
    }
    std::string bytes;
    switch (file.readAll(&bytes, kMaxListBytes)) {
    case platform::InputFile::ReadAllResult::Ok: break;
    case platform::InputFile::ReadAllResult::TooLarge:
        *error = "Список " + path + " слишком велик (больше 16 МиБ)";
        return ListReadStatus::Refused;
    case platform::InputFile::ReadAllResult::ReadFailed:
        *error = "Не удалось открыть список " + path;
        return ListReadStatus::Unreadable;
    }
    return ParseListText(bytes, path, entries, error);
}

}  // namespace loader
