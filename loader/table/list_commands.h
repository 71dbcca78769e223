#pragma once
// The loader's list commands: "Загрузить список" and "Сохранить список", and
// the list files opened from outside the dialogs. They work on the loader's
// voice table, each load one step of its undo stack, and run headless.
#include <string>

#include "loader/table/loader.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace loader {

class ListCommands {
public:
    ListCommands(Loader& loader, platform::MessageBox& box, platform::FileDialogs& dialogs);

    void GetListBtnClick();
    // Appends the voices of a list file; entries without a folder, or with a
    // relative one, are the voices lying in the list's folder.
    void LoadListFile(const std::string& listPath);
    void SaveListBtnClick();
    // Writes every voice, one a line: its path relative to the list's folder
    // where it lies in it or below, its full path otherwise. An existing list
    // is replaced only once the new one is completely written; on failure
    // the user is told and false returned.
    bool WriteList(const std::string& path);

    // The loader whose table the lists fill and save.
    Loader& loader() { return loader_; }

private:
    Loader& loader_;
    platform::MessageBox& box_;
    platform::FileDialogs& dialogs_;
};

}  // namespace loader
