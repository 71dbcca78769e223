#pragma once
// Files given to the loader window from outside its dialogs: dropped on the
// table or named on the command line. Voice files are added and lists
// loaded through the dialogs' commands (OpenFiles); a card image is offered
// for "Залить образ".
#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace loader {

class TFmain;

class FileDrop : public QObject {
public:
    // Accepts drops of local files on the window's table from now on.
    explicit FileDrop(TFmain& window);

    // Opens the files in the window, then shows the table and the figures.
    void open(const std::vector<std::string>& paths);

    // The card image last offered, empty if none.
    const std::string& offeredImage() const { return offeredImage_; }
    // Told of every card image offered; "Залить образ" takes it from here.
    std::function<void(const std::string& path)> OfferImage;

private:
    TFmain& window_;
    std::string offeredImage_;
};

}  // namespace loader
