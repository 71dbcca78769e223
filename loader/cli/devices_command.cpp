// sndload devices: the memory cards the window would offer, one a line.
#include "loader/card/card_discovery.h"
#include "loader/cli/arguments.h"
#include "loader/cli/commands.h"
#include "platform/devices/sysfs_block_devices.h"
#include "platform/ui/console_output.h"

namespace loader::cli {

int RunDevices(const Args& args, Console& console) {
    ArgumentParser parser(
        "devices",
        QT_TRANSLATE_NOOP("sndload", "Lists the memory cards that can be written, one a line: name, device path,\n"
        "size, vendor and model, mount points."),
        {{{"sysroot"}, QT_TRANSLATE_NOOP("sndload", "Reads sysfs, the mount table and the devices below DIR."), "DIR", "--sysroot needs a folder"}});
    if (const auto done = parser.parse(args, console)) return *done;
    // The sysroot option lets the same listing read a tree other than the live system.
    platform::SysfsBlockDevices devices(parser.value("sysroot"));
    std::vector<std::string> notJudged;
    // DiscoverCards returns the cards it offers and fills notJudged with a line for each device it
    // could not rule on.
    for (const auto& d : card::DiscoverCards(devices, &notJudged)) {
        std::string product = d.vendor;
        // Vendor and model are joined with a space only when both are present.
        if (!d.model.empty()) product += (product.empty() ? "" : " ") + d.model;
        const std::string mounts = card::MountPointsText(d, ",");
        // One card a line, one field a column, whatever the device calls itself.
        console.out << platform::EscapeControlChars(d.name) << '\t' << platform::EscapeControlChars(d.path) << '\t'
                    << card::SizeMiB(d) << " Мбайт\t" << (product.empty() ? "-" : platform::EscapeControlChars(product))
                    << '\t' << (mounts.empty() ? "-" : mounts) << '\n';
    }
    // Devices not offered go to stderr, so stdout holds only card lines; they do not change the
    // exit status.
    for (const auto& line : notJudged) console.err << "sndload devices: не предлагается " << line << '\n';
    return kExitDone;
}

}  // namespace loader::cli
