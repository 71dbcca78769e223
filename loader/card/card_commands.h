#pragma once
// The loader's card commands: the card list (DevSelect / RealDevNames) and
// the card figures it sets, "Записать" and "Залить образ". The window calls
// these from its events; they work on the loader's state and run headless.
#include <optional>
#include <string>
#include <vector>

#include "loader/card/card_writer.h"
#include "loader/table/image_commands.h"
#include "loader/table/loader_document.h"
#include "platform/devices/block_devices.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace loader::card {

class CardCommands {
public:
    CardCommands(LoaderDocument& loader, platform::BlockDevices& devices, platform::MessageBox& box,
                 platform::FileDialogs& dialogs);

    // Sets the loader's CountPhysicalDrives and FillDeviceLists hooks, which
    // start-up runs.
    void InstallHooks();

    // Looks for cards; the number found.
    int CountPhysicalDrives();
    // Rebuilds both lists from the cards last found; the selection stays at
    // its position.
    void FillDeviceLists(int count);
    // Discovery as start-up, a device change and the list's drop-down run it.
    void RescanCards();
    // The list drops down: rebuilt just before it opens.
    void DevSelectDropDown();
    // The list closed: the chosen card's size becomes the card figures.
    void ReadCardGeometry();

    // "Записать": the build checks, the image of the table built into the
    // private temporary folder, then the write.
    void writeTableToCard();
    // "Залить образ": a ready image file chosen by the user, or the one
    // opened from outside the window (OfferReadyImage) without asking.
    void writeImageFile();
    void LoadReadyImage();
    // A card image opened on the command line or dropped on the window:
    // checked now and kept as the window's ready image, which the next
    // "Залить образ" writes (after the usual checks) instead of asking for a
    // file; the one after asks again. A file that is no whole card image is
    // refused (ImageFileRefusal's message) and false.
    bool OfferReadyImage(const std::string& path);
    bool WriteImageToCard(const std::string& imagePath, std::vector<std::string> voiceNames = {});
    // "Проверить карту" (the card list's menu): the chosen card probed for
    // the capacity it really holds, as before a write, and the verdict shown.
    // A mounted card is not touched. Returns the verdict line, empty when
    // the card could not be probed.
    std::string CheckSelectedCard();

    // The card at the selected position, as listed.
    std::optional<platform::BlockDevice> SelectedCard() const;
    // The cards of the list, position by position.
    const std::vector<platform::BlockDevice>& ListedCards() const { return listed_; }
    // The block device service the cards are found, judged and opened through.
    platform::BlockDevices& devices() { return devices_; }
    // "romsound.bix" in a folder only the user can enter; empty (the user
    // told why) when that folder cannot be had safely.
    std::string TemporaryImagePath();

    // The window shows the busy strip and runs the copy off its thread.
    WriteObserver* observer = nullptr;
    bool verify = true;

private:
    LoaderDocument& loader_;
    platform::BlockDevices& devices_;
    platform::MessageBox& box_;
    platform::FileDialogs& dialogs_;
    // The checks and the build "Записать" makes before the write.
    ImageCommands images_;
    std::vector<platform::BlockDevice> found_;
    std::vector<platform::BlockDevice> listed_;
};

// What the window shows of its ready image: "Образ card.bix (32 Кбайт)".
std::string ReadyImageText(const std::string& name, uint64_t bytes);

// Makes (or checks) folder as one only this user can enter: created with
// mode 0700, never through a link, owned by the user. False with a reason.
bool MakePrivateFolder(const std::string& folder, std::string* reason);

}  // namespace loader::card
