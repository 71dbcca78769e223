// Device changes reach the loader where the kernel's events cannot be
// listened to: the light look every two seconds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "loader/card/device_watcher.h"
#include "loader/card/tests/fake_sysroot.h"

namespace loader::card {
namespace {

TEST(DeviceWatcher, ReportsACardThatComesInOnlyOnce) {
    testing::FakeSysroot tree(testing::ScratchFolder("watcher"));
    tree.addDisk({.name = "sdb", .sectors = 0, .devNumber = "8:16"});
    DeviceWatcher watcher(tree.root());
    EXPECT_FALSE(watcher.listensToEvents());
    int changes = 0;
    QObject::connect(&watcher, &DeviceWatcher::devicesChanged, [&] { ++changes; });
    tree.setSectors("sdb", 4096000);  // a card goes into the reader
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace loader::card
