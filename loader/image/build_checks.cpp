/*
 * Refuses a build before it starts when the model's voice limit or the card's capacity would be
 * exceeded, showing why in the message box and returning false.
 */
#include "loader/image/build_checks.h"

namespace loader::image {

bool CheckBeforeBuild(uint64_t voiceCount, uint64_t requiredBytes, uint64_t cardCapacity,
                      DeviceModel model, platform::MessageBox& box, platform::Buttons buttons) {
    // The voice count is checked first, so when both limits are broken only its message appears.
    if (voiceCount > MaxVoicesFor(model)) {
        box.show("Превышено допустимое количество голосов", "Ошибка", buttons,
                 platform::Icon::Error);
        return false;
    }
    if (requiredBytes > cardCapacity) {
        box.show("Превышен максимальный объем", "Ошибка", buttons, platform::Icon::Error);
        return false;
    }
    return true;
}

}  // namespace loader::image
