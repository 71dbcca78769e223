#pragma once
// Files dragged onto a window from a file manager: a drag of local files is
// accepted while the window can take them, and the drop hands them on
// after the file manager has been let go (what follows may ask questions
// in message boxes). Both programs' windows take files this way.
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace platform {

// The local files a drag carries, in its order; other URLs are left out.
std::vector<std::string> LocalFiles(const QMimeData* data);

class LocalFileDrop : public QObject {
public:
    // Watches `target` (which accepts drops from now on); `accepting` says
    // whether the window takes files at the moment, `dropped` takes them.
    LocalFileDrop(QWidget& target, std::function<bool()> accepting,
                  std::function<void(const std::vector<std::string>&)> dropped);

    // Drags that carry this type are the target's own business (rows moved
    // within a table) and pass on to it.
    void passOn(const QString& mimeType) { ownType_ = mimeType; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> accepting_;
    std::function<void(const std::vector<std::string>&)> dropped_;
    QString ownType_;
};

}  // namespace platform
