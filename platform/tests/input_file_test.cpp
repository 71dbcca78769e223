#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/input_file.h"
#include "platform/testing/hostile_files.h"

namespace {

using platform::InputFile;
using platform::InputKind;
using Problem = platform::InputFile::Problem;
using namespace platform::testing;
namespace fs = std::filesystem;

TEST(InputFile, AcceptsOnlyWhatTheCallerReadsAndNeverBlocks) {
    Deadline deadline(20);  // a FIFO opened the plain way would block here
    const std::string dir = ScratchFolder("input");
    WriteText(dir + "/voice.trv", "0123456789");
    symlink((dir + "/voice.trv").c_str(), (dir + "/link.trv").c_str());
    symlink((dir + "/none").c_str(), (dir + "/dangling.trv").c_str());
    mkfifo((dir + "/fifo").c_str(), 0666);
    fs::create_directory(dir + "/folder");
    struct Case {
        std::string path;
        InputKind kind;
        Problem problem;
    };
    const Case cases[] = {
        {dir + "/voice.trv", InputKind::RegularFile, Problem::None},
        {dir + "/link.trv", InputKind::RegularFile, Problem::None},  // links to files are fine
        {dir + "/voice.trv", InputKind::RegularOrBlockDevice, Problem::None},
        {dir + "/none", InputKind::RegularFile, Problem::NotFound},
        {dir + "/voice.trv/x", InputKind::RegularFile, Problem::NotFound},
        {dir + "/dangling.trv", InputKind::RegularFile, Problem::NotFound},
        {dir + "/fifo", InputKind::RegularFile, Problem::NotAccepted},
        {dir + "/fifo", InputKind::RegularOrBlockDevice, Problem::NotAccepted},
        {dir + "/folder", InputKind::RegularFile, Problem::NotAccepted},
        {dir + "/folder", InputKind::RegularOrBlockDevice, Problem::NotAccepted},
        {"/dev/zero", InputKind::RegularFile, Problem::NotAccepted},
        {"/dev/urandom", InputKind::RegularOrBlockDevice, Problem::NotAccepted},
        {"/dev/null", InputKind::RegularFile, Problem::NotAccepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        InputFile f = InputFile::Open(c.path, c.kind);
        EXPECT_EQ(f.problem(), c.problem);
        EXPECT_EQ(f.ok(), c.problem == Problem::None);
        if (f.ok()) {
            EXPECT_EQ(f.size(), 10u);
            EXPECT_FALSE(f.isBlockDevice());
            // Reads block again once opened (O_NONBLOCK is cleared).
            EXPECT_EQ(fcntl(f.fd(), F_GETFL) & O_NONBLOCK, 0);
        }
    }
    if (!IsRoot()) {
        chmod((dir + "/voice.trv").c_str(), 0);
        EXPECT_EQ(InputFile::Open(dir + "/voice.trv").problem(), Problem::CannotOpen);
    } else {
        std::printf("skipped the unreadable file case: root reads every file\n");
    }
    fs::remove_all(dir);
}

TEST(InputFile, ReadsAreBoundedWhateverTheFileHolds) {
    const std::string dir = ScratchFolder("input-read");
    WriteText(dir + "/list.txt", "abcdefgh");
    InputFile f = InputFile::Open(dir + "/list.txt");
    ASSERT_TRUE(f);
    std::string all;
    EXPECT_EQ(f.readAll(&all, 8), InputFile::ReadAllResult::Ok);
    EXPECT_EQ(all, "abcdefgh");

    f = InputFile::Open(dir + "/list.txt");
    EXPECT_EQ(f.readAll(&all, 7), InputFile::ReadAllResult::TooLarge);
    EXPECT_TRUE(all.empty());

    // A file that grows after the open is still cut at the limit.
    f = InputFile::Open(dir + "/list.txt");
    WriteText(dir + "/list.txt", std::string(100, 'z'));
    EXPECT_EQ(f.readAll(&all, 50), InputFile::ReadAllResult::TooLarge);

    f = InputFile::Open(dir + "/list.txt");
    char four[4];
    EXPECT_TRUE(f.readAt(96, four, 4));
    EXPECT_FALSE(f.readAt(97, four, 4));
    EXPECT_EQ(f.read(four, 4), 4);
    EXPECT_EQ(std::fgetc(f.stream()), 'z');

    WriteText(dir + "/empty", "");
    f = InputFile::Open(dir + "/empty");
    EXPECT_EQ(f.readAll(&all, 0), InputFile::ReadAllResult::Ok);
    EXPECT_EQ(f.read(four, 4), 0);
    fs::remove_all(dir);
}

}  // namespace
