/*
 * Tests InputFile::Open, which opens a path for reading and reports a Problem instead of throwing,
 * then the bounded reads on the opened file and its check for changes since the open. Regular
 * files are taken by both InputKind values. Rows from the hostile-name helpers place links, FIFOs,
 * folders and the like at the path. The expected Problem for each row comes from the row's read
 * field. One open file serves fd(), readAt, readUpTo, read, readAll and stream().
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/input_file.h"
#include "platform/testing/hostile_files.h"

namespace {

using platform::InputFile;
using platform::InputKind;
using Problem = platform::InputFile::Problem;
using namespace platform::testing;
namespace fs = std::filesystem;

TEST(InputFile, OpensRegularFilesAndTellsWhatIsMissing) {
    const std::string dir = ScratchFolder("input");
    WriteText(dir + "/voice.trv", "0123456789");
    struct Case {
        std::string path;
        Problem problem;
    };
    // A path through a regular file used as a folder ("voice.trv/x") counts as NotFound, the same
    // as one that is absent.
    const Case cases[] = {
        {dir + "/voice.trv", Problem::None},
        {dir + "/none", Problem::NotFound},
        {dir + "/voice.trv/x", Problem::NotFound},
    };
    for (const Case& c : cases) {
        for (const InputKind kind : {InputKind::RegularFile, InputKind::RegularOrBlockDevice}) {
            SCOPED_TRACE(c.path);
            InputFile f = InputFile::Open(c.path, kind);
            EXPECT_EQ(f.problem(), c.problem);
            EXPECT_EQ(f.ok(), c.problem == Problem::None);
            EXPECT_FALSE(f.refusedFolder());
            if (f.ok()) {
                // 10 is the byte count of "0123456789".
                EXPECT_EQ(f.size(), 10u);
                EXPECT_FALSE(f.isBlockDevice());
                // Reads block again once opened (O_NONBLOCK is cleared).
                EXPECT_EQ(fcntl(f.fd(), F_GETFL) & O_NONBLOCK, 0);
            }
        }
    }
    fs::remove_all(dir);
}

TEST(InputFile, FileTheUserCannotReadIsNotOpened) {
    // Root bypasses the 0 mode, so only an unprivileged run can show CannotOpen.
    if (IsRoot()) GTEST_SKIP() << "root reads every file";
    const std::string dir = ScratchFolder("input-unreadable");
    WriteText(dir + "/voice.trv", "0123456789");
    chmod((dir + "/voice.trv").c_str(), 0);
    EXPECT_EQ(InputFile::Open(dir + "/voice.trv").problem(), Problem::CannotOpen);
    fs::remove_all(dir);
}

class InputFileHostile : public ::testing::TestWithParam<HostileName> {};

TEST_P(InputFileHostile, AcceptsOnlyWhatTheCallerReadsAndNeverBlocks) {
    Deadline deadline(20);  // a FIFO opened the plain way would block here
    const HostileName& row = GetParam();
    const std::string dir = ScratchFolder("input-hostile");
    const std::string victim = dir + "/voice.trv";
    WriteText(victim, "0123456789");
    std::string path;
    const std::string notMade = PlaceHostileName(row, dir + "/hostile.trv", victim, &path);
    if (!notMade.empty()) {
        fs::remove_all(dir);
        ASSERT_FALSE(IsRoot()) << notMade;
        GTEST_SKIP() << notMade;
    }
    // Rows that read as a file must open, rows that read as missing give NotFound, and every other
    // row is NotAccepted.
    const Problem expected = row.read == HostileName::Read::File      ? Problem::None
                             : row.read == HostileName::Read::Missing ? Problem::NotFound
                                                                      : Problem::NotAccepted;
    // No block device among the rows: both kinds take and refuse alike.
    for (const InputKind kind : {InputKind::RegularFile, InputKind::RegularOrBlockDevice}) {
        InputFile f = InputFile::Open(path, kind);
        EXPECT_EQ(f.problem(), expected);
        // refusedFolder is set only when the refused row is a folder.
        EXPECT_EQ(f.refusedFolder(), expected == Problem::NotAccepted && row.folder);
        if (f.ok()) {
            EXPECT_EQ(f.size(), 10u);  // links to files are fine
        }
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, InputFileHostile, ::testing::ValuesIn(HostileNames()), HostileRowName());

TEST(InputFile, ReadsAreBoundedWhateverTheFileHolds) {
    const std::string dir = ScratchFolder("input-read");
    WriteText(dir + "/list.txt", "abcdefgh");
    InputFile f = InputFile::Open(dir + "/list.txt");
    ASSERT_TRUE(f);
    std::string all;
    // A limit equal to the size, 8, reads everything.
    EXPECT_EQ(f.readAll(&all, 8), InputFile::ReadAllResult::Ok);
    EXPECT_EQ(all, "abcdefgh");

    f = InputFile::Open(dir + "/list.txt");
    // One byte under the size gives TooLarge and leaves the output empty.
    EXPECT_EQ(f.readAll(&all, 7), InputFile::ReadAllResult::TooLarge);
    EXPECT_TRUE(all.empty());

    // A file that grows after the open is still cut at the limit.
    f = InputFile::Open(dir + "/list.txt");
    // The file grows to 100 bytes after the open; a limit of 50 still stops the read, so the limit
    // applies to what is read, not only to the size seen at open.
    WriteText(dir + "/list.txt", std::string(100, 'z'));
    EXPECT_EQ(f.readAll(&all, 50), InputFile::ReadAllResult::TooLarge);

    f = InputFile::Open(dir + "/list.txt");
    char four[4];
    // On the 100-byte file, 96 plus 4 ends exactly at the end and succeeds, while 97 plus 4 needs
    // a byte past it, so readAt succeeds only for the full count.
    EXPECT_TRUE(f.readAt(96, four, 4));
    EXPECT_FALSE(f.readAt(97, four, 4));
    char ten[10];
    // readUpTo returns what is there: 5 bytes from offset 95, none from 100.
    EXPECT_EQ(f.readUpTo(95, ten, 10), 5);
    EXPECT_EQ(f.readUpTo(100, ten, 10), 0);
    // Every byte is 'z' here, so for read and stream() only the counts and the byte are checked.
    EXPECT_EQ(f.read(four, 4), 4);
    EXPECT_EQ(std::fgetc(f.stream()), 'z');

    WriteText(dir + "/empty", "");
    f = InputFile::Open(dir + "/empty");
    // An empty file with limit 0 is Ok, and reading from it returns 0.
    EXPECT_EQ(f.readAll(&all, 0), InputFile::ReadAllResult::Ok);
    EXPECT_EQ(f.read(four, 4), 0);
    fs::remove_all(dir);
}

TEST(InputFile, NoticesAnotherProgramWritingIntoTheOpenFile) {
    const std::string dir = ScratchFolder("input-changed");
    const std::string path = dir + "/card.bix";
    WriteText(path, "TRVL image");
    InputFile f = InputFile::Open(path);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.unchangedSinceOpen());
    // Written in place at the same size: only the times tell.
    const timespec past[2] = {{1000, 0}, {1000, 0}};
    // Sets both times to 1000 seconds after the epoch, far from the times of the write just made,
    // while the size stays the same.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    EXPECT_FALSE(f.unchangedSinceOpen());

    f = InputFile::Open(path);
    ASSERT_TRUE(f);
    // Appending changes the size, which is noticed as well.
    std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    EXPECT_FALSE(f.unchangedSinceOpen());
    fs::remove_all(dir);
}

}  // namespace
