#pragma once
// The checks both build commands make before an image is built.
#include <cstdint>

#include "loader/image/card_layout.h"
#include "platform/ui/message_box.h"

namespace loader::image {

// Usable bytes of the card until one is chosen: (4096000 - 10) sectors.
constexpr uint64_t kDefaultCardCapacity = (4096000ull - 10) * BlockSize;

// Bytes a voice of dataLength takes on the card: prefix and data, padded.
inline uint64_t RequiredBytesFor(uint64_t dataLength) { return RecordBlocks(dataLength) * BlockSize; }

// True when voiceCount voices of requiredBytes fit the model and the card;
// otherwise tells the user why (with the given buttons; the answer is not
// used) and returns false.
bool CheckBeforeBuild(uint64_t voiceCount, uint64_t requiredBytes, uint64_t cardCapacity,
                      DeviceModel model, platform::MessageBox& box,
                      platform::Buttons buttons = platform::Buttons::Ok);

}  // namespace loader::image
