#pragma once
// Tells when block devices come or go: the kernel's device events where the
// process may listen to them, else a light look every two seconds that
// reports only when the set of devices changed.
#include <QObject>
#include <QTimer>
#include <string>

class QSocketNotifier;

namespace loader::card {

class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    // sysroot as for the block device service; events are only listened to
    // for the machine itself.
    explicit DeviceWatcher(std::string sysroot = {}, QObject* parent = nullptr);
    ~DeviceWatcher() override;

    bool listensToEvents() const { return socket_ >= 0; }
    // Names and sizes of the devices now; what the light look compares.
    std::string DeviceSet() const;

signals:
    void devicesChanged();

private:
    void readEvents();
    void look();

    std::string sysroot_;
    int socket_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer settle_;
    QTimer poll_;
    std::string last_;
};

}  // namespace loader::card
