#pragma once
// A fixture for tests on real loop devices presented as cards on a USB reader
// by a prepared sysfs tree, with a scratch folder of the test's own. Loop
// devices are detached before their files go, whatever the test did.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loader/card/tests/card_images.h"
#include "loader/card/tests/fake_sysroot.h"
#include "loader/card/tests/fuse_card.h"
#include "loader/card/tests/loop_device.h"

namespace loader::card::testing {

class LoopCardsTest : public ::testing::Test {
protected:
    static constexpr uint64_t kCardBytes = 128ull << 20;

    LoopCardsTest() : dir(ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        tree = std::make_unique<FakeSysroot>(dir / "root");
    }
    ~LoopCardsTest() override {
        loops.clear();
        fuses.clear();
        tree.reset();
        std::filesystem::remove_all(dir);
    }
    // A loop device shown as card `name`; nullptr (the test skipped, `why`
    // saying why) where loop devices cannot be had.
    LoopDevice* card(const std::string& name, uint64_t bytes = kCardBytes, bool readOnly = false) {
        auto loop = LoopDevice::Attach(dir / (name + ".img"), bytes, &why, readOnly);
        if (!loop) return nullptr;
        tree->addDisk({.name = name, .sectors = bytes / 512, .devNumber = loop->devNumber, .serial = name});
        tree->deviceNode(name, loop->path);
        loops.push_back(std::move(loop));
        return loops.back().get();
    }
    // A card served by FUSE (a counterfeit one of `mode`, holding `real` of
    // the `bytes` it reports, or a slow one) shown as card `name`; nullptr
    // (the test skipped, `why` saying why) where FUSE cannot be had.
    FuseCard* fuseCard(const std::string& name, uint64_t bytes, uint64_t real, const std::string& mode,
                       double delay = 0) {
        auto fuse = FuseCard::Start(dir / ("fuse_" + name), bytes, real, mode, &why, delay);
        if (!fuse) return nullptr;
        tree->addDisk({.name = name, .sectors = bytes / 512, .devNumber = fuse->loop->devNumber, .serial = name});
        tree->deviceNode(name, fuse->loop->path);
        fuses.push_back(std::move(fuse));
        return fuses.back().get();
    }
    // A whole card image of at least `bytes` bytes, its samples random.
    std::string image(std::size_t bytes) {
        const auto path = (dir / "card.bix").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << CardImageOfSize(bytes);
        return path;
    }
    // The file as the card holds it: padded to whole sectors with 0xFF.
    static std::string padded(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        data.resize((data.size() + 511) / 512 * 512, '\xFF');
        return data;
    }

    std::filesystem::path dir;
    std::unique_ptr<FakeSysroot> tree;
    std::vector<std::unique_ptr<LoopDevice>> loops;
    std::vector<std::unique_ptr<FuseCard>> fuses;
    std::string why;
};

// Declares `<name>Loop`, the loop device of card `name`, or skips the test.
// Declares `<name>Fuse`, a card served by FUSE, or skips the test.
#define NEED_FUSE(name, ...)                                 \
    auto* name##Fuse = fuseCard(#name, __VA_ARGS__);         \
    if (!name##Fuse) GTEST_SKIP() << "no FUSE card: " << why

#define NEED_LOOP(name, ...)                                          \
    LoopDevice* name##Loop = card(#name __VA_OPT__(, ) __VA_ARGS__); \
    if (!name##Loop) GTEST_SKIP() << "no loop device: " << why

}  // namespace loader::card::testing
