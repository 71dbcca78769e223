/*
 * Stands in for file dialogs with one answer queue per dialog kind, filled by the test. Each open,
 * save or folder dialog appends its options to one shared record, then takes the front answer of
 * its own queue; an empty queue answers as Cancel.
 */
#pragma once
// Test double: file dialogs answered from a script; nullopt means Cancel.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/file_dialog.h"

namespace platform::testing {

class ScriptedFileDialogs : public FileDialogs {
public:
    // One entry is used per dialog, front first; a nullopt entry is a scripted Cancel.
    std::deque<std::optional<std::vector<std::string>>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::string last;
    // Options of all three dialog kinds, in the order they were shown.
    std::vector<FileDialogOptions> shown;
    // Files opened another way, whose folder the next dialog starts in.
    std::vector<std::string> remembered;

    // Options are recorded before the empty check, so a dialog with no answer left still counts as
    // shown.
    std::optional<std::vector<std::string>> openFiles(const FileDialogOptions& options) override {
        shown.push_back(options);
        if (openAnswers.empty()) return std::nullopt;
        auto a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    std::optional<std::string> saveFile(const FileDialogOptions& options) override {
        shown.push_back(options);
        if (saveAnswers.empty()) return std::nullopt;
        auto a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    void rememberFolderOf(const std::string& file) override { remembered.push_back(file); }
    std::optional<std::string> chooseFolder(const FileDialogOptions& options) override {
        shown.push_back(options);
        if (folderAnswers.empty()) return std::nullopt;
        auto a = folderAnswers.front();
        folderAnswers.pop_front();
        return a;
    }
    // The class never updates last itself, not even from remembered.
    std::string lastFolder() const override { return last; }
};

}  // namespace platform::testing
