/*
 * Opens a card the user picked from an earlier listing, for reading or for writing, only after
 * checking it against the device list as it is now. A private helper looks the card up again by
 * kernel name and keeps it only when it is still the same card and still offered as one. Reading
 * uses that fresh record and opens it through the block device service. Writing first unmounts
 * every listed filesystem, opens the device, then looks the card up again while holding it. Each
 * refusal leaves a message for the user; device paths and service reasons in it have their control
 * characters escaped.
 */
#include "loader/card/card_access.h"

#include "loader/card/card_discovery.h"
#include "loader/card/card_writer.h"
#include "platform/ui/console_output.h"

namespace loader::card {

namespace {

// The first device with the listed name decides: if that device is another card now, or is no
// longer offered, the result is nullopt and no later entry is looked at. No device of that name
// also gives nullopt.
std::optional<platform::BlockDevice> cardNow(platform::BlockDevices& devices, const platform::BlockDevice& listed) {
    for (auto& d : devices.list())
        if (d.name == listed.name) return SameCard(listed, d) && OfferedAsCard(d) ? std::optional(d) : std::nullopt;
    return std::nullopt;
}

}  // namespace

// Only NotPermitted gets a message naming the device path. NotTheDevice appends the service's
// reason on its own line. Any other error, None included, gives the generic unavailable text.
std::string OpenErrorText(platform::OpenError error, const platform::BlockDevice& card, const std::string& reason) {
    switch (error) {
    case platform::OpenError::ReadOnly:
        return kWriteProtected;
    case platform::OpenError::NotPermitted:
        return "Нет прав на запись в устройство " + platform::EscapeControlChars(card.path) +
               ".\nДобавьте пользователя в группу disk или установите службу udisks2, "
               "которая запросит пароль для записи на карту.";
    case platform::OpenError::NotTheDevice:
        return std::string(kDeviceUnavailable) + "\n" + platform::EscapeControlChars(reason);
    default:
        return kDeviceUnavailable;
    }
}

CardAccess OpenCardForReading(platform::BlockDevices& devices, const std::optional<platform::BlockDevice>& listed,
                              bool mayAsk) {
    CardAccess access;
    // Another card may sit at the chosen position by now, or the system may
    // have mounted it meanwhile.
    if (listed) access.card = cardNow(devices, *listed);
    if (!access.card) {
        access.error = kDeviceUnavailable;
        return access;
    }
    platform::OpenError why = platform::OpenError::None;
    std::string reason;
    access.file = devices.openForReading(*access.card, mayAsk, &why, &reason);
    // A read refused only for lack of rights, with no asking allowed, keeps the card and leaves
    // the error empty, so the caller can retry with mayAsk. With mayAsk set, the same refusal
    // gives only the generic text, not the rights advice. Any other failure clears the card.
    if (!access.file && !(why == platform::OpenError::NotPermitted && !mayAsk)) {
        access.error = why == platform::OpenError::NotPermitted ? std::string(kDeviceUnavailable)
                                                                : OpenErrorText(why, *access.card, reason);
        access.card.reset();
    }
    return access;
}

CardAccess OpenCardForWriting(platform::BlockDevices& devices, const platform::BlockDevice& card) {
    CardAccess access;
    // A filesystem left mounted would later write its stale metadata over
    // the new image.
    for (const auto& m : card.mounts) {
        std::string reason;
        // The first mount that fails ends the attempt with nothing opened. Mounts already
        // unmounted before it stay unmounted.
        if (!devices.unmount(m, &reason)) {
            access.error = "Раздел /dev/" + platform::EscapeControlChars(m.device) + " (" +
                           platform::EscapeControlChars(m.mountPoint) + ") не удалось отключить: " +
                           platform::EscapeControlChars(reason) +
                           ".\nЗакройте файлы и программы, открытые на карте, и повторите запись.";
            return access;
        }
    }
    platform::OpenError why = platform::OpenError::None;
    std::string reason;
    access.file = devices.openForWriting(card, &why, &reason);
    if (!access.file) {
        access.error = OpenErrorText(why, card, reason);
        return access;
    }
    // Checked once more with the card held: a card swapped while the
    // questions were open is not written.
    bool same = false;
    // The last listed device with the card's name decides. If no device has that name any more,
    // same stays false and the card is refused.
    for (const auto& d : devices.list())
        if (d.name == card.name) same = SameCard(card, d);
    if (!same) {
        access.file.reset();
        access.error = kDeviceUnavailable;
        return access;
    }
    access.card = card;
    return access;
}

}  // namespace loader::card
