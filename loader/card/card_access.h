#pragma once
// The one way the loader reaches a card, to write it or to read it: the card
// the user chose is judged again as it is now (the same card, still one that
// is offered) and opened through the block device service, which checks
// that what it opened is that very device (its number and size).
#include <memory>
#include <optional>
#include <string>

#include "platform/devices/block_devices.h"

namespace loader::card {

struct CardAccess {
    std::optional<platform::BlockDevice> card;  // the card as it is now; nullopt when refused
    std::unique_ptr<platform::DeviceFile> file;
    std::string error;                          // for the user, when refused
};

// Judges the chosen card again and opens it for reading only, without
// claiming it. Where only udisks2 could open it and would first ask for a
// password, the card is returned without a file unless mayAsk.
CardAccess OpenCardForReading(platform::BlockDevices& devices, const std::optional<platform::BlockDevice>& listed,
                              bool mayAsk);

// Unmounts the card's filesystems and opens it exclusively for writing;
// once it is held, it is judged once more (a card swapped meanwhile is
// refused).
CardAccess OpenCardForWriting(platform::BlockDevices& devices, const platform::BlockDevice& card);

// What the user is told when the service refused to open the card.
std::string OpenErrorText(platform::OpenError error, const platform::BlockDevice& card, const std::string& reason);

}  // namespace loader::card
