#pragma once
// A loader and its list and image commands over a scratch folder, with
// scripted dialogs and message boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "loader/table/image_commands.h"
#include "loader/table/list_commands.h"
#include "loader/table/loader_document.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "voice/voice_file.h"

namespace loader::testing {

class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("loader_tests_" + std::to_string(::getpid()) + "_" +
               std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        startFolder = std::filesystem::current_path();
        loader.settingsPath = (dir / "sndload.inf").string();
        // The models remembered for lists go beside the scratch folder, never
        // into the settings of the user running the tests.
        loader.listModelsFile = dir.string() + "-models.ini";
    }
    ~LoaderTest() override {
        std::filesystem::current_path(startFolder);
        std::filesystem::remove_all(dir);
        std::filesystem::remove(dir.string() + "-models.ini");
    }

    // Writes a voice file with the given header fields and returns its path.
    std::string voiceFile(const std::string& name, int32_t dataLength = 1000, int32_t durationMs = 1000,
                          uint8_t encoding = 0) {
        voice::VoiceFileHeader h;
        h.dataLength = dataLength;
        h.durationMs = durationMs;
        h.encoding = encoding;
        const auto path = (dir / name).string();
        EXPECT_TRUE(voice::WriteVoiceFile(path, h, {}));
        return path;
    }
    std::string textFile(const std::string& name, const std::string& content) {
        const auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The file names of the voice rows, in table order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int r = 1; r < loader.table.RowCount(); ++r) out.push_back(loader.table.cell(r, ColFileName));
        return out;
    }
    // Adds voices a.trv, b.trv, … through the dialog.
    void addVoices(int count) {
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) files.push_back(voiceFile(std::string(1, char('a' + i)) + ".trv"));
        dialogs.openAnswers.push_back(files);
        loader.addVoicesFromDialog();
    }

    std::filesystem::path dir;
    std::filesystem::path startFolder;
    platform::testing::ScriptedMessageBox messages;
    platform::testing::ScriptedFileDialogs dialogs;
    platform::testing::FixedTempFolder temp{"/scratch/tmp/"};
    LoaderDocument loader{messages, dialogs, temp};
    ListCommands lists{loader, messages, dialogs};
    ImageCommands images{loader, messages, dialogs};
};

}  // namespace loader::testing
