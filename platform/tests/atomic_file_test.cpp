/*
 * Tests AtomicFile, which writes into a temporary beside the target and on commit puts it in the
 * target's place. The cases cover new files and replaced regular ones, refusal of names that are
 * no regular file, unpredictable temporaries, failed or abandoned writes, read-only targets,
 * exclusive creation, a refused rename and seeking in the stream. Tests work in a folder from
 * ScratchFolder and remove it at the end. Most compare FolderEntries afterwards to show that no
 * temporary was left behind. The calls run in the order open, then write or stream, then commit or
 * discard; error() and systemError() are read after a failure.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/testing/hostile_files.h"

namespace {

using platform::AtomicFile;
using namespace platform::testing;
namespace fs = std::filesystem;

// Runs open, write and commit in turn; the && stops at the first step that fails, so error()
// reports that step's error, and it is copied out even on success whenever a place for it is
// given.
bool save(const std::string& target, const std::string& text, AtomicFile::Error* error = nullptr) {
    AtomicFile file;
    bool ok = file.open(target) && file.write(text.data(), text.size()) && file.commit();
    if (error) *error = file.error();
    return ok;
}

// lstat does not follow a link; the mask keeps the permission bits plus setuid, setgid and sticky
// and drops the file type. The result of lstat is not checked, so a missing path yields 0 from the
// zeroed struct.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicFile, WritesNewFilesAndReplacesRegularOnesKeepingTheirMode) {
    const std::string dir = ScratchFolder("atomic");
    // With umask 022 a newly made file is expected at 0644, that is 0666 without the group and
    // other write bits.
    const mode_t oldMask = umask(022);
    EXPECT_TRUE(save(dir + "/new.bix", "fresh"));
    EXPECT_EQ(ReadText(dir + "/new.bix"), "fresh");
    EXPECT_EQ(modeOf(dir + "/new.bix"), 0644u);

    WriteText(dir + "/old.bix", "older and longer");
    // 0640 differs from the 0644 a new file gets, so the check after the save shows the old file's
    // mode was carried over instead of the default one.
    chmod((dir + "/old.bix").c_str(), 0640);
    EXPECT_TRUE(save(dir + "/old.bix", "new"));
    EXPECT_EQ(ReadText(dir + "/old.bix"), "new");
    EXPECT_EQ(modeOf(dir + "/old.bix"), 0640u);

    // A name without a folder is saved in the current folder.
    const auto here = fs::current_path();
    // The current folder is process-wide, so it is put back right after the save, before anything
    // else uses a relative path.
    fs::current_path(dir);
    EXPECT_TRUE(save("bare.txt", "x"));
    fs::current_path(here);
    EXPECT_EQ(ReadText(dir + "/bare.txt"), "x");
    umask(oldMask);
    // Only the three saved names remain, so no temporary was left beside them.
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"new.bix", "old.bix", "bare.txt"}));
    fs::remove_all(dir);
}

// Parameterised over HostileTargets(); each row places one kind of entry that is no regular file
// where the target is saved.
class AtomicFileTarget : public ::testing::TestWithParam<HostileName> {};

TEST_P(AtomicFileTarget, IsRefusedWhenItIsNoRegularFile) {
    Deadline deadline(20);  // a FIFO opened for writing would block here
    const std::string dir = ScratchFolder("atomic-refuse");
    const std::string victim = dir + "/victim";
    WriteText(victim, "victim's data");
    std::string target;
    // PlaceHostileName sets up the row at card.bix, possibly aimed at victim, and returns in
    // target the path to save to; a non-empty result says why the row could not be made.
    const std::string notMade = PlaceHostileName(GetParam(), dir + "/card.bix", victim, &target);
    if (!notMade.empty()) {
        fs::remove_all(dir);
        // Not being able to make a row is accepted only for an unprivileged user; as root it fails
        // the test.
        ASSERT_FALSE(IsRoot()) << notMade;
        GTEST_SKIP() << notMade;
    }
    const auto before = FolderEntries(dir);
    // The target's inode and mode are taken before the save so the test can show the entry was
    // neither replaced nor changed.
    struct stat st {};
    lstat(target.c_str(), &st);
    AtomicFile::Error error{};
    EXPECT_FALSE(save(target, "image", &error));
    EXPECT_EQ(error, AtomicFile::Error::NotRegularTarget);
    EXPECT_EQ(ReadText(victim), "victim's data");
    EXPECT_FALSE(fs::exists(victim + ".none"));
    // The folder is exactly as before: no temporary is left and nothing new was created.
    EXPECT_EQ(FolderEntries(dir), before);
    struct stat after {};
    lstat(target.c_str(), &after);
    EXPECT_EQ(after.st_ino, st.st_ino);
    EXPECT_EQ(after.st_mode, st.st_mode);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, AtomicFileTarget, ::testing::ValuesIn(HostileTargets()), HostileRowName());

// The target does not exist at open and becomes a FIFO before commit, so this shows commit looks
// at the target again instead of trusting what open saw.
TEST(AtomicFile, TargetTurnedIntoAFifoBeforeTheCommitIsKept) {
    const std::string dir = ScratchFolder("atomic-swap");
    AtomicFile file;
    ASSERT_TRUE(file.open(dir + "/out.trv"));
    file.write("abc", 3);
    // mkfifo succeeding also shows that open made no entry under the target's own name; the data
    // went only to the temporary.
    ASSERT_EQ(mkfifo((dir + "/out.trv").c_str(), 0600), 0);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error(), AtomicFile::Error::NotRegularTarget);
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"out.trv"}));
    EXPECT_TRUE(fs::is_fifo(dir + "/out.trv"));
    fs::remove_all(dir);
}

TEST(AtomicFile, TemporaryIsUnpredictableBesideTheTargetAndIgnoresPlantedNames) {
    const std::string dir = ScratchFolder("atomic-temp");
    const std::string target = dir + "/card.bix";
    // What an older writer would have used, planted by another user.
    WriteText(dir + "/victim", "victim's data");
    // Were the temporary opened through this link, victim would be written; the checks below show
    // victim untouched and the link still in place.
    ASSERT_EQ(symlink((dir + "/victim").c_str(), (target + ".part").c_str()), 0);
    WriteText(target + ".saving", "");

    // Two writers open on one target at the same time must get different temporaries, both in the
    // target's own folder.
    AtomicFile a, b;
    ASSERT_TRUE(a.open(target));
    ASSERT_TRUE(b.open(target));
    EXPECT_NE(a.temporaryPath(), b.temporaryPath());
    EXPECT_EQ(fs::path(a.temporaryPath()).parent_path(), fs::path(dir));
    struct stat st {};
    // The temporary exists from open onward as a regular file owned by the effective user, not as
    // an entry someone else placed.
    ASSERT_EQ(lstat(a.temporaryPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    // discard removes b's temporary, so after a's commit the folder holds only the target and the
    // three planted names.
    b.discard();
    a.write("image", 5);
    ASSERT_TRUE(a.commit());
    EXPECT_EQ(ReadText(target), "image");
    EXPECT_EQ(ReadText(dir + "/victim"), "victim's data");
    EXPECT_TRUE(fs::is_symlink(target + ".part"));
    EXPECT_EQ(FolderEntries(dir),
              (std::set<std::string>{"card.bix", "card.bix.part", "card.bix.saving", "victim"}));
    fs::remove_all(dir);
}

TEST(AtomicFile, FailedOrAbandonedWritesLeaveTheTargetAndNoTemporary) {
    const std::string dir = ScratchFolder("atomic-fail");
    const std::string target = dir + "/list.txt";
    WriteText(target, "old list");
    {
        AtomicFile file;  // abandoned: an exception or a cancelled build
        ASSERT_TRUE(file.open(target));
        file.write("half", 4);
    }
    {
        AtomicFile file;  // the writer saw a problem of its own
        ASSERT_TRUE(file.open(target));
        file.setFailed();
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), AtomicFile::Error::WriteFailed);
    }
    {
        // A disk that takes 4 KiB: the failure shows in the write or at the
        // latest in the commit's flush.
        FileSizeLimit full(4096);
        AtomicFile file;
        ASSERT_TRUE(file.open(target));
        // 100000 bytes is far past the 4096 limit; write's result is left unchecked because the
        // failure may only show in commit.
        const std::string big(100000, 'x');
        file.write(big.data(), big.size());
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), AtomicFile::Error::WriteFailed);
    }
    // None of the three writes touched the old content or left a temporary.
    EXPECT_EQ(ReadText(target), "old list");
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"list.txt"}));

    AtomicFile::Error error{};
    // A folder that does not exist gives CannotCreate, since nothing can be made beside the
    // target.
    EXPECT_FALSE(save(dir + "/missing/x.txt", "x", &error));
    EXPECT_EQ(error, AtomicFile::Error::CannotCreate);
    // A path ending in a slash names a folder and is refused as no regular target.
    EXPECT_FALSE(save(dir + "/", "x", &error));
    EXPECT_EQ(error, AtomicFile::Error::NotRegularTarget);
    fs::remove_all(dir);
}

// A file the user made read-only stays, whether it was so before the write
// began or became so while it ran; a writable one beside it is replaced.
// Root may write anything, so the user is an unprivileged one.
TEST(AtomicFile, FilesTheUserMayNotWriteStay) {
    const std::string dir = ScratchFolder("atomic-protected");
    // The folder and, below, each file are handed to the unprivileged user so that only the
    // permission bits decide what that user may replace.
    GiveToUnprivileged(dir);
    const std::string before = dir + "/before.trv", during = dir + "/during.bix", open = dir + "/open.txt";
    for (const auto& path : {before, during, open}) {
        WriteText(path, "the user's own");
        GiveToUnprivileged(path);
    }
    chmod(before.c_str(), 0444);
    // RunUnprivileged runs the lambda as that user and returns its value; each nonzero code names
    // the step that went wrong, and 0 means all held.
    const int result = RunUnprivileged([&] {
        AtomicFile refused;
        // A target that is already read-only is refused at open with CannotCreate.
        if (refused.open(before) || refused.error() != AtomicFile::Error::CannotCreate) return 1;
        AtomicFile late;
        if (!late.open(during) || !late.write("new", 3)) return 2;
        // Made read-only after a successful open and write, so commit has to look at the target's
        // permission again.
        chmod(during.c_str(), 0444);
        if (late.commit() || late.error() != AtomicFile::Error::CannotCreate) return 3;
        AtomicFile writable;
        if (!writable.open(open) || !writable.write("new", 3) || !writable.commit()) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText(before), "the user's own");
    EXPECT_EQ(ReadText(during), "the user's own");
    EXPECT_EQ(ReadText(open), "new");
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"before.trv", "during.bix", "open.txt"}));
    fs::remove_all(dir);
}

// A file made exclusively never takes a name that is there: neither one
// there at the start nor one that appears while it is written, of any kind.
TEST(AtomicFile, ExclusiveFileNeverReplacesANameThatIsThere) {
    // Replace::Never must refuse an existing name at open and any name that appears before commit.
    const std::string dir = ScratchFolder("atomic-exclusive");
    WriteText(dir + "/01.trv", "there first");
    AtomicFile first;
    // With the name already present, open itself fails with TargetExists.
    EXPECT_FALSE(first.open(dir + "/01.trv", AtomicFile::Replace::Never));
    EXPECT_EQ(first.error(), AtomicFile::Error::TargetExists);

    struct Appearing {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // Each row makes a different kind of entry at the target between open and commit; a dangling
    // link and a folder count as taken too.
    const Appearing rows[] = {
        {"file", [](const std::string& p) { WriteText(p, "appeared"); }},
        {"link", [&](const std::string& p) { ASSERT_EQ(symlink((dir + "/01.trv").c_str(), p.c_str()), 0); }},
        {"dangling link", [](const std::string& p) { ASSERT_EQ(symlink("/nowhere", p.c_str()), 0); }},
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
    };
    for (const Appearing& row : rows) {
        const std::string target = dir + "/02.trv";
        AtomicFile file;
        ASSERT_TRUE(file.open(target, AtomicFile::Replace::Never)) << row.what;
        file.write("ours", 4);
        // An ASSERT inside make returns only from the lambda, so the loop still goes on to the
        // commit and its checks.
        row.make(target);
        EXPECT_FALSE(file.commit()) << row.what;
        EXPECT_EQ(file.error(), AtomicFile::Error::TargetExists) << row.what;
        EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"01.trv", "02.trv"})) << row.what;
        // Only the file row has content to compare, and it must be what appeared, not ours.
        if (std::string(row.what) == "file") EXPECT_EQ(ReadText(target), "appeared");
        // remove_all takes the link itself, not 01.trv it points to, which the check after the
        // loop confirms.
        fs::remove_all(target);
    }
    EXPECT_EQ(ReadText(dir + "/01.trv"), "there first");

    AtomicFile fresh;
    ASSERT_TRUE(fresh.open(dir + "/03.trv", AtomicFile::Replace::Never));
    fresh.write("new", 3);
    ASSERT_TRUE(fresh.commit());
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/03.trv").c_str(), &st), 0);
    // The committed name is the very file that was written, by inode, and its single link shows no
    // other name was left on it.
    EXPECT_EQ(st.st_ino, fresh.inode());
    EXPECT_EQ(st.st_nlink, 1u) << "no second name left";
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"01.trv", "03.trv"}));
    fs::remove_all(dir);
}

// The rename itself refused: a file bind-mounted over the target cannot be
// replaced. The commit says so, the old file stays, no temporary is left.
TEST(AtomicFile, RenameRefusedGivesTheErrorAndLeavesNoTemporary) {
    const std::string dir = ScratchFolder("atomic-rename");
    const std::string target = dir + "/voice.trv";
    WriteText(target, "old voice");
    const std::string over = dir + ".over";  // beside the folder, not in it
    WriteText(over, "mounted");
    // mount may be refused, for instance without privilege; the test then cleans up both files and
    // skips.
    if (mount(over.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        const int e = errno;
        fs::remove_all(dir);
        fs::remove(over);
        GTEST_SKIP() << "cannot bind-mount a file: " << std::strerror(e);
    }
    AtomicFile file;
    ASSERT_TRUE(file.open(target));
    file.write("new voice", 9);
    const bool committed = file.commit();
    // Read while the bind is still in place, so it shows what commit left; the bind is then
    // detached with MNT_DETACH before the checks.
    const std::set<std::string> entries = FolderEntries(dir);
    umount2(target.c_str(), MNT_DETACH);
    EXPECT_FALSE(committed);
    EXPECT_EQ(file.error(), AtomicFile::Error::CannotReplace);
    // Replacing a mount point fails with EBUSY, and systemError keeps that errno next to
    // CannotReplace.
    EXPECT_EQ(file.systemError(), EBUSY);
    EXPECT_EQ(entries, (std::set<std::string>{"voice.trv"}));
    EXPECT_EQ(ReadText(target), "old voice");
    // The file bound over the target is not written through either.
    EXPECT_EQ(ReadText(over), "mounted");
    fs::remove_all(dir);
    fs::remove(over);
}

// stream() gives a stdio stream over the temporary; seeking back and overwriting the first four
// bytes must show in the committed file.
TEST(AtomicFile, StreamIsSeekableForWritersThatFillInAHeaderLast) {
    const std::string dir = ScratchFolder("atomic-seek");
    AtomicFile file;
    ASSERT_TRUE(file.open(dir + "/img"));
    std::fputs("....body", file.stream());
    ASSERT_EQ(fseeko(file.stream(), 0, SEEK_SET), 0);
    std::fputs("HEAD", file.stream());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(ReadText(dir + "/img"), "HEADbody");
    fs::remove_all(dir);
}

}  // namespace
