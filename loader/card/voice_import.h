#pragma once
// The table's commands "Добавить голоса из образа..." and "Добавить голоса с
// карты": the voices of a card image file, or of the card chosen in the
// list, are taken out into a folder the user picks and added to the table
// as "Добавить" adds voice files, with the model switched to the image's.
// The window calls these from its menu; they run headless.
#include <functional>
#include <optional>
#include <string>

#include "loader/card/card_commands.h"
#include "loader/image/voice_extraction.h"
#include "loader/table/loader_document.h"
#include "platform/devices/block_devices.h"
#include "platform/jobs/job_runner.h"
#include "platform/ui/clock.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace loader::card {

// What the window shows while the voices are taken out, and where the job
// runs: the window runs it off its own thread and keeps painting; Esc asks
// it to stop.
class ImportObserver : public platform::JobProgress {
public:
    // The busy strip "Извлечение голосов..." under the table.
    virtual void showBusyPanel(bool /*visible*/) {}
    virtual void runJob(const std::function<void()>& job) { job(); }
};

class VoiceImport {
public:
    VoiceImport(LoaderDocument& loader, CardCommands& cards, platform::MessageBox& box, platform::FileDialogs& dialogs,
                platform::Clock& clock, ImportObserver* observer = nullptr);

    // "Добавить голоса из образа...": a card image file the user picks.
    void AddVoicesFromImage();
    // "Добавить голоса с карты": the card chosen in the list.
    void AddVoicesFromCard();

    // The folder offered for the voices: "<what> <date>" under parent, with
    // " (2)", " (3)"... when that name is taken.
    static std::string SuggestedFolderName(const std::string& parent, const std::string& what,
                                           const platform::LocalDate& date);

private:
    // Asks for the folder; empty when the user cancels.
    std::string chooseFolder(const std::string& what);
    // Runs the extraction as a job that holds off every other command, then
    // adds the voices. extract runs on the job's thread.
    void extractAndAdd(const std::function<ExtractionResult(platform::JobProgress*)>& extract);
    void error(const std::string& text);

    LoaderDocument& loader_;
    CardCommands& cards_;
    platform::MessageBox& box_;
    platform::FileDialogs& dialogs_;
    platform::Clock& clock_;
    ImportObserver* observer_;
    ImportObserver noObserver_;
};

}  // namespace loader::card
