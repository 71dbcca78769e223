#pragma once
// A card served by a FUSE file system (fake_card_fs.py) on a loop device: a
// counterfeit card of one of the usual kinds, or a slow one. Unmounted and
// detached whatever the test did; tests skip, saying why, where the machine
// has no FUSE or no python3-fusepy.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "loader/card/tests/loop_device.h"

namespace loader::card::testing {

class FuseCard {
public:
    // mode: genuine, wrap, zeros, stale, slow (each write taking `delay` s).
    static std::unique_ptr<FuseCard> Start(const std::filesystem::path& folder, uint64_t size, uint64_t real,
                                           const std::string& mode, std::string* why, double delay = 0) {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            *why = "no /dev/fuse";
            return nullptr;
        }
        if (std::system("/usr/bin/python3 -c 'import fusepy' 2>/dev/null || /usr/bin/python3 -c 'import fuse' "
                        "2>/dev/null") != 0) {
            *why = "python3-fusepy is not installed";
            return nullptr;
        }
        auto card = std::unique_ptr<FuseCard>(new FuseCard);
        card->mountPoint = folder / "fuse";
        std::filesystem::create_directories(card->mountPoint);
        const std::string script = std::string(SOURCE_DIR) + "/loader/card/tests/fake_card_fs.py";
        const std::string sizeText = std::to_string(size), realText = std::to_string(real),
                          delayText = std::to_string(delay);
        card->pid_ = ::fork();
        if (card->pid_ == 0) {
            ::execl("/usr/bin/python3", "python3", script.c_str(), card->mountPoint.c_str(), sizeText.c_str(),
                    realText.c_str(), mode.c_str(), delayText.c_str(), nullptr);
            ::_exit(127);
        }
        const auto file = card->mountPoint / "card";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        struct stat st {};
        while (::stat(file.c_str(), &st) != 0 || uint64_t(st.st_size) != size) {
            if (std::chrono::steady_clock::now() > until) {
                *why = "the FUSE card did not come up";
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        card->loop = LoopDevice::AttachFile(file, why);
        if (!card->loop) return nullptr;
        return card;
    }
    ~FuseCard() {
        loop.reset();
        std::system(("umount -l '" + mountPoint.string() + "' 2>/dev/null").c_str());
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    std::filesystem::path mountPoint;
    std::unique_ptr<LoopDevice> loop;

private:
    FuseCard() = default;
    pid_t pid_ = -1;
};

}  // namespace loader::card::testing
