#pragma once
// Test fixtures for hostile files: FIFOs, links, device nodes, a disk that
// fills up (the programs are run against them through program_run.h).
// HostileNames() is the one table of what may stand at a name instead of a
// regular file; every suite that hands such names to a reader or a writer
// takes its rows from there.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace platform::testing {

// A new empty folder, unique to this process and call.
inline std::string ScratchFolder(const std::string& tag) {
    std::string templ = std::filesystem::temp_directory_path().string() + "/" + tag + "-XXXXXX";
    if (!mkdtemp(templ.data())) std::abort();
    return templ;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Names in a folder, to check that nothing was left behind.
inline std::set<std::string> FolderEntries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

inline bool IsRoot() { return geteuid() == 0; }

// The user "nobody": root passes every permission check, so what a user
// meets (a file made read-only) is tried as this user. Under another user
// the process already is unprivileged and stays who it is.
inline uid_t NobodyUid() {
    const passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}
inline gid_t NobodyGid() {
    const passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}
// In a child: drops root's rights for nobody's; false when that fails.
inline bool BecomeUnprivileged() {
    if (!IsRoot()) return true;
    return setgroups(0, nullptr) == 0 && setresgid(NobodyGid(), NobodyGid(), NobodyGid()) == 0 &&
           setresuid(NobodyUid(), NobodyUid(), NobodyUid()) == 0;
}
// Gives path to nobody (as root), so that user may write in it.
inline void GiveToUnprivileged(const std::string& path) {
    if (IsRoot() && chown(path.c_str(), NobodyUid(), NobodyGid()) != 0) std::abort();
}
// Runs body in a child process as an unprivileged user; its result, or -1
// when the child could not drop its rights or ended otherwise.
inline int RunUnprivileged(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(BecomeUnprivileged() ? body() & 0x7F : 126);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 126) return -1;
    return WEXITSTATUS(status);
}

// A character device equal to /dev/null at path; false without the right to
// make device nodes (tests then skip with that reason).
inline bool MakeNullDevice(const std::string& path) {
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// What may stand at a name where a program reads or writes a regular file.
struct HostileName {
    enum class Read {
        File,     // read as the file it leads to (a link to a regular file)
        Missing,  // nothing to read (a dangling link)
        Refused,  // no regular file: it would block, never end, or is a folder
    };
    const char* name;  // for test names
    const char* what;  // for messages
    // Makes it at path (a link leads to victim, a regular file); null for
    // the system's own devices, which are used at systemPath and never
    // written to.
    bool (*make)(const std::string& path, const std::string& victim);
    const char* systemPath;
    Read read;
    bool folder;  // it is, or leads to, a folder: many readers call it missing
};

inline const std::vector<HostileName>& HostileNames() {
    using R = HostileName::Read;
    static const std::vector<HostileName> rows = {
        {"LinkToFile", "link to a file",
         [](const std::string& p, const std::string& v) { return symlink(v.c_str(), p.c_str()) == 0; }, nullptr,
         R::File, false},
        {"DanglingLink", "dangling link",
         [](const std::string& p, const std::string& v) { return symlink((v + ".none").c_str(), p.c_str()) == 0; },
         nullptr, R::Missing, false},
        {"LinkToFolder", "link to a folder",
         [](const std::string& p, const std::string&) { return symlink("/", p.c_str()) == 0; }, nullptr, R::Refused,
         true},
        {"Fifo", "FIFO", [](const std::string& p, const std::string&) { return mkfifo(p.c_str(), 0666) == 0; },
         nullptr, R::Refused, false},
        {"Folder", "folder",
         [](const std::string& p, const std::string&) { return std::filesystem::create_directory(p); }, nullptr,
         R::Refused, true},
        {"DeviceNode", "device node", [](const std::string& p, const std::string&) { return MakeNullDevice(p); },
         nullptr, R::Refused, false},
        {"DevZero", "/dev/zero", nullptr, "/dev/zero", R::Refused, false},
        {"DevUrandom", "/dev/urandom", nullptr, "/dev/urandom", R::Refused, false},
        {"DevNull", "/dev/null", nullptr, "/dev/null", R::Refused, false},
    };
    return rows;
}

// The rows a writer meets at its target (made in a scratch folder), and the
// rows a reader must refuse.
inline std::vector<HostileName> HostileTargets() {
    std::vector<HostileName> rows;
    for (const auto& row : HostileNames())
        if (row.make) rows.push_back(row);
    return rows;
}
inline std::vector<HostileName> RefusedInputs() {
    std::vector<HostileName> rows;
    for (const auto& row : HostileNames())
        if (row.read == HostileName::Read::Refused) rows.push_back(row);
    return rows;
}

// The row's thing at path, or its system path. Empty when it is there;
// otherwise why this machine does not let us make it, for the test to skip
// with (root makes every one of them: for root it is the test's failure).
inline std::string PlaceHostileName(const HostileName& row, const std::string& path, const std::string& victim,
                                    std::string* placed) {
    *placed = row.make ? path : row.systemPath;
    if (!row.make || row.make(path, victim)) return {};
    return std::string("cannot make a ") + row.what + " here: making device nodes needs root";
}

// How a failing test shows its row.
inline void PrintTo(const HostileName& row, std::ostream* out) { *out << row.what; }

// Test names from the rows (INSTANTIATE_TEST_SUITE_P's last argument).
struct HostileRowName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

// Ends the process with SIGALRM if the test is still running after seconds:
// an open or read that blocks makes the test fail, not hang.
class Deadline {
public:
    explicit Deadline(unsigned seconds) { alarm(seconds); }
    ~Deadline() { alarm(0); }
};

// Writes past limit bytes fail with EFBIG (a full disk, for this process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

// How many temporaries ("*.part") stand in folder.
inline int TemporariesIn(const std::string& folder) {
    int n = 0;
    for (const auto& name : FolderEntries(folder)) n += name.find(".part") != std::string::npos;
    return n;
}

// Removes the temporaries a test left in folder on purpose.
inline void RemoveTemporaries(const std::string& folder) {
    for (const auto& name : FolderEntries(folder))
        if (name.find(".part") != std::string::npos) std::filesystem::remove(folder + "/" + name);
}

}  // namespace platform::testing
