#include "loader/window/file_drop.h"

#include <QTableView>

#include "loader/table/open_files.h"
#include "loader/window/card_window.h"
#include "loader/window/loader_window.h"
#include "loader/window/voice_table_model.h"
#include "platform/ui/local_file_drop.h"

namespace loader {

FileDrop::FileDrop(TFmain& window) : QObject(&window), window_(window) {
    // Drops land on the grid's viewport; rows dragged within the grid pass on
    // to the grid.
    auto* drop = new platform::LocalFileDrop(
        *window_.sgrid->viewport(), [this] { return !window_.core().jobRunning(); },
        [this](const std::vector<std::string>& files) { open(files); });
    drop->passOn(QString::fromLatin1(kVoiceRowsMimeType));
}

void FileDrop::open(const std::vector<std::string>& paths) {
    const std::string image = OpenFiles(window_.lists(), paths);
    if (image.empty()) return;
    offeredImage_ = image;
    // "Залить образ" writes it next, without asking for a file.
    window_.cards().OfferReadyImage(image);
    if (OfferImage) OfferImage(image);
}

}  // namespace loader
