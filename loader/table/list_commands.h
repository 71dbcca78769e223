#pragma once
// The loader's list commands: "Загрузить список" and "Сохранить список", and
// the list files opened from outside the dialogs. They work on the loader's
// voice table, each load one step of its undo stack, and run headless.
#include <memory>
#include <string>

#include "loader/table/loader_document.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace loader {

class ListCommands {
public:
    // Sets the loader's SaveList hook to saveList (for as long as
    // this object lives).
    ListCommands(LoaderDocument& loader, platform::MessageBox& box, platform::FileDialogs& dialogs);

    void openList();
    // Appends the voices of a list file; entries without a folder, or with a
    // relative one, are the voices lying in the list's folder. A modified
    // table asks first (LoaderDocument::ConfirmUnsavedChanges). Loaded into an empty
    // table, the list is the table's document: the model it was last saved
    // with is chosen, and the table is not modified. A command that opens
    // several files at once asks once, before the first (AlreadyAsked).
    enum class UnsavedChanges { Ask, AlreadyAsked };
    void LoadListFile(const std::string& listPath, UnsavedChanges unsaved = UnsavedChanges::Ask);
    // True when the list was saved.
    bool saveList();
    // Writes every voice, one a line: its path relative to the list's folder
    // where it lies in it or below, its full path otherwise. An existing list
    // is replaced only once the new one is completely written; on failure
    // the user is told and false returned. The table is then kept in that
    // list, and the model is remembered for it.
    bool WriteList(const std::string& path);

    // The loader whose table the lists fill and save.
    LoaderDocument& loader() { return loader_; }

private:
    LoaderDocument& loader_;
    platform::MessageBox& box_;
    platform::FileDialogs& dialogs_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace loader
