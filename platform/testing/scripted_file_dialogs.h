#pragma once
// Test double: file dialogs answered from a script; nullopt means Cancel.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog.h"

namespace platform::testing {

class ScriptedFileDialogs : public FileDialogs {
public:
    std::deque<std::optional<std::vector<std::string>>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<FileDialogSpec> shown;

    std::optional<std::vector<std::string>> openFiles(const FileDialogSpec& spec) override {
        shown.push_back(spec);
        if (openAnswers.empty()) return std::nullopt;
        auto a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    std::optional<std::string> saveFile(const FileDialogSpec& spec) override {
        shown.push_back(spec);
        if (saveAnswers.empty()) return std::nullopt;
        auto a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
};

}  // namespace platform::testing
