// The converter's command line against hostile inputs and outputs, the
// program run as a separate process with a time limit.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "converter/tests/wav_fixture.h"
#include "loader/card/tests/loop_device.h"
#include "platform/testing/hostile_files.h"
#include "platform/testing/program_run.h"

namespace {

using namespace platform::testing;
namespace fs = std::filesystem;

class SndconvFiles : public ProgramTest {
protected:
    SndconvFiles() : ProgramTest(SNDCONV_PROGRAM, "sndconv-files") {}
    void SetUp() override {
        ProgramTest::SetUp();
        wav = dir + "/rec.wav";
        writeBytes(wav, converter::test::SimpleWav(std::vector<int16_t>(30000, 1000)));
        victim = dir + "/victim";
        WriteText(victim, "victim's data");
    }

    static void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        WriteText(path, std::string(bytes.begin(), bytes.end()));
    }
    std::string wav, victim;
};

class SndconvVoiceTarget : public SndconvFiles, public ::testing::WithParamInterface<HostileName> {};

TEST_P(SndconvVoiceTarget, IsNeverWrittenThroughWhenItIsNoRegularFile) {
    const HostileName& row = GetParam();
    PLACE_HOSTILE_NAME(out, row, dir + "/rec.TRV", victim);
    const auto type = fs::symlink_status(out).type();
    const auto before = FolderEntries(dir);
    const RunResult r = run({wav});
    EXPECT_EQ(r.status, 1);
    // Where a folder stands, no voice file can be made at all.
    EXPECT_EQ(r.err, (row.folder ? "Не могу создать файл: " : "Не обычный файл, заменить нельзя: ") + out + "\n");
    EXPECT_EQ(fs::symlink_status(out).type(), type);
    EXPECT_EQ(ReadText(victim), "victim's data");
    EXPECT_EQ(FolderEntries(dir), before);
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, SndconvVoiceTarget, ::testing::ValuesIn(HostileTargets()), HostileRowName());

class SndconvRecording : public SndconvFiles, public ::testing::WithParamInterface<HostileName> {};

TEST_P(SndconvRecording, ThatWouldBlockOrNeverEndIsRefused) {
    const HostileName& row = GetParam();
    PLACE_HOSTILE_NAME(in, row, dir + "/hostile.wav", victim);
    const RunResult r = run({in});
    EXPECT_EQ(r.status, 1);
    // A folder is simply no recording; the rest are named for what they are.
    EXPECT_EQ(r.err, (row.folder ? "Файл не найден: " : "Не обычный файл: ") + in + "\n");
    EXPECT_EQ(r.out, "Конвертировано 0 файлов из 1\n");
    EXPECT_FALSE(fs::exists(dir + "/hostile.TRV"));
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, SndconvRecording, ::testing::ValuesIn(RefusedInputs()), HostileRowName());

TEST_F(SndconvFiles, FullDiskKeepsTheOlderVoiceAndTheCutRecordingKeepsItsPart) {
    const std::string out = dir + "/rec.TRV";
    WriteText(out, "older voice");
    chmod(out.c_str(), 0640);
    RunOptions full;
    full.fileSizeLimit = 20000;
    RunResult r = run({wav}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Ошибка записи файла: " + out + "\n");
    EXPECT_EQ(ReadText(out), "older voice");
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"rec.wav", "rec.TRV", "victim"}));

    // A recording that ends early: what was there becomes the voice, written
    // the same safe way, with the older file's permissions.
    auto cut = converter::test::SimpleWav(std::vector<int16_t>(30000, 1000));
    cut.resize(cut.size() - 1000);
    writeBytes(wav, cut);
    r = run({wav});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Неожиданный конец файла: " + wav + "\n");
    struct stat st {};
    ASSERT_EQ(lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(uint64_t(st.st_size), 512u + 2 * (30000 - 1 - 500));
    EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"rec.wav", "rec.TRV", "victim"}));
}

TEST_F(SndconvFiles, LostStandardOutputAndOddNamesAreReported) {
    RunOptions toFull;
    toFull.stdoutPath = "/dev/full";
    RunResult r = run({wav}, toFull);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sndconv: ошибка записи в стандартный вывод"), std::string::npos) << r.err;
    r = run({"--help"}, toFull);
    EXPECT_EQ(r.status, 1);

    const std::string odd = dir + "/odd\nname.wav";
    r = run({odd});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Файл не найден: " + dir + "/odd\\nname.wav\n");
}

TEST_F(SndconvFiles, AnInterruptedConversionLeavesNoTemporary) {
    // A long recording of silence (a sparse file): converting it takes a while.
    const std::string longWav = dir + "/long.wav";
    const uint32_t samples = 150'000'000;
    std::vector<uint8_t> head = converter::test::SimpleWav({});
    head[40] = uint8_t(samples * 2);
    head[41] = uint8_t((samples * 2) >> 8);
    head[42] = uint8_t((samples * 2) >> 16);
    head[43] = uint8_t((samples * 2) >> 24);
    writeBytes(longWav, head);
    fs::resize_file(longWav, head.size() + uint64_t{samples} * 2);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(interruptedBy(signal, {longWav}, dir));
        EXPECT_EQ(TemporariesIn(dir), 0);
        EXPECT_FALSE(fs::exists(dir + "/long.TRV"));
        RemoveTemporaries(dir);
    }
}

// The decoders' own notes never reach stderr: each damaged recording is the
// converter's one line, also with several converted at once.
TEST_F(SndconvFiles, DamagedRecordingsAreOneLineEach) {
    const std::string mp3 = dir + "/noise.mp3";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i anoisesrc=duration=5:sample_rate=44100 "
                           "-ac 2 -c:a libmp3lame '" + mp3 + "'").c_str()),
              0);
    const std::string bytes = ReadText(mp3);
    std::string damaged = bytes;
    for (std::size_t i = damaged.size() / 3; i < damaged.size() / 3 + 3000; ++i) damaged[i] = char(i * 37);
    WriteText(dir + "/damaged.mp3", damaged);
    WriteText(dir + "/cut.mp3", bytes.substr(0, bytes.size() / 2));
    WriteText(dir + "/sync.mp3", std::string("\xff\xfb\x90\x64") + std::string(96, '\0'));
    const RunResult r = run({"--any-input", "--jobs", "2", dir + "/damaged.mp3", dir + "/cut.mp3",
                             dir + "/sync.mp3", mp3});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Неверный формат файла: " + dir + "/damaged.mp3\n" +
                         "Неожиданный конец файла: " + dir + "/cut.mp3\n" +
                         "Неверный формат файла: " + dir + "/sync.mp3\n");
    EXPECT_EQ(r.out, "Конвертировано 1 файлов из 4\n");
}

// A file system mounted on a folder for one test, taken away after it.
class Mount {
public:
    ~Mount() {
        ::umount2(at_.c_str(), MNT_DETACH);
        loop_.reset();
    }
    // Empty when mounted, otherwise why not (for the test to skip with).
    static std::string Tmpfs(const std::string& at, uint64_t bytes, std::unique_ptr<Mount>* mount) {
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return "cannot mount a tmpfs: " + std::string(std::strerror(errno));
        mount->reset(new Mount(at));
        return {};
    }
    static std::string Bind(const std::string& from, const std::string& at, std::unique_ptr<Mount>* mount) {
        if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "cannot bind-mount a folder: " + std::string(std::strerror(errno));
        mount->reset(new Mount(at));
        return {};
    }
    // A FAT file system on a loop device: vfat where the kernel has it,
    // exFAT through FUSE where it has not.
    static std::string Fat(const std::string& image, const std::string& at, std::unique_ptr<Mount>* mount) {
        std::string why;
        auto loop = loader::card::testing::LoopDevice::Attach(image, 16 << 20, &why);
        if (!loop) return why;
        const auto run = [](const std::string& command) {
            return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
        };
        if (!(run("mkfs.vfat " + loop->path) && ::mount(loop->path.c_str(), at.c_str(), "vfat", 0, nullptr) == 0) &&
            !(run("mkfs.exfat " + loop->path) && run("mount.exfat-fuse " + loop->path + " " + at)))
            return "neither vfat nor exFAT through FUSE (exfat-fuse, exfatprogs) can be mounted here";
        mount->reset(new Mount(at));
        (*mount)->loop_ = std::move(loop);
        return {};
    }

private:
    explicit Mount(std::string at) : at_(std::move(at)) {}
    std::string at_;
    std::unique_ptr<loader::card::testing::LoopDevice> loop_;
};

std::vector<uint8_t> Tone(int samples, int step) {
    std::vector<int16_t> s(std::size_t(samples), 0);
    for (int i = 0; i < samples; ++i) s[std::size_t(i)] = int16_t((i * step) % 20000 - 10000);
    return converter::test::SimpleWav(s);
}

// One batch never makes two recordings into one voice file: a later file
// whose voice file is one the batch made already fails, named, and counts as
// failed; everything else is converted as ever. Which names are one file is
// the file system's word: the same folder by identity, and on FAT a name in
// another letter case. One after the other and on workers, the same lines.
TEST_F(SndconvFiles, OneBatchNeverMakesTwoRecordingsIntoOneVoice) {
    const std::string mp3 = dir + "/tone.mp3";
    const bool haveMp3 =
        std::system(("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=0.3 '" + mp3 + "'").c_str()) == 0;
    ASSERT_TRUE(haveMp3) << "ffmpeg makes the MP3 (scripts/install-deps.sh installs it)";
    const std::string clash = "Голос с таким именем уже сделан из другой записи: ";
    struct Row {
        const char* name;
        // Makes the files in the row's folder and says where it stands
        // (empty) or why it cannot be made here.
        std::function<std::string(SndconvFiles&, const std::string&, std::vector<std::unique_ptr<Mount>>&)> make;
        std::vector<std::string> args;  // relative to the row's folder
        std::string err;                // with <d> for the row's folder
        std::string out;
        std::vector<std::string> voices;  // voice files made, and from which recording
        std::vector<std::string> from;
    };
    const auto wav = [](SndconvFiles& t, const std::string& path, int step) { t.writeBytes(path, Tone(3000, step)); };
    const std::vector<Row> rows = {
        {"a.wav and a.mp3",
         [&](SndconvFiles& t, const std::string& d, auto&) {
             wav(t, d + "/a.wav", 7);
             fs::copy_file(mp3, d + "/a.mp3");
             WriteText(d + "/a.TRV", "a voice from before the batch");
             return std::string();
         },
         {"--any-input", "a.wav", "a.mp3"}, clash + "<d>/a.mp3\n", "Конвертировано 1 файлов из 2\n", {"a.TRV"}, {"a.wav"}},
        {"x.wav and x.WAV",
         [&](SndconvFiles& t, const std::string& d, auto&) {
             wav(t, d + "/x.wav", 7);
             wav(t, d + "/x.WAV", 11);
             return std::string();
         },
         {"x.wav", "x.WAV"}, clash + "<d>/x.WAV\n", "Конвертировано 1 файлов из 2\n", {"x.TRV"}, {"x.wav"}},
        {"rec.d/owl and rec.d/crow",
         [&](SndconvFiles& t, const std::string& d, auto&) {
             fs::create_directory(d + "/rec.d");
             wav(t, d + "/rec.d/owl", 7);
             wav(t, d + "/rec.d/crow", 11);
             return std::string();
         },
         {"rec.d/owl", "rec.d/crow"}, clash + "<d>/rec.d/crow\n", "Конвертировано 1 файлов из 2\n", {"rec.TRV"},
         {"rec.d/owl"}},
        {"A.wav and a.wav where the names differ",
         [&](SndconvFiles& t, const std::string& d, auto&) {
             wav(t, d + "/A.wav", 7);
             wav(t, d + "/a.wav", 11);
             return std::string();
         },
         {"A.wav", "a.wav"}, "", "Конвертировано 2 файлов из 2\n", {"A.TRV", "a.TRV"}, {"A.wav", "a.wav"}},
        {"A.wav and a.wav on FAT",
         [&](SndconvFiles& t, const std::string& d, auto& mounts) {
             fs::create_directory(d + "/fat");
             mounts.emplace_back();
             const std::string why = Mount::Fat(d + "/fat.img", d + "/fat", &mounts.back());
             if (why.empty()) wav(t, d + "/fat/A.wav", 7);
             return why;
         },
         {"fat/A.wav", "fat/a.wav"}, clash + "<d>/fat/a.wav\n", "Конвертировано 1 файлов из 2\n", {"fat/A.TRV"},
         {"fat/A.wav"}},
        {"Сова.wav and сова.rec on FAT",
         [&](SndconvFiles& t, const std::string& d, auto& mounts) {
             fs::create_directory(d + "/fat");
             mounts.emplace_back();
             const std::string why = Mount::Fat(d + "/fat.img", d + "/fat", &mounts.back());
             if (why.empty()) {
                 wav(t, d + "/fat/Сова.wav", 7);
                 wav(t, d + "/fat/сова.rec", 11);
             }
             return why;
         },
         {"fat/Сова.wav", "fat/сова.rec"}, clash + "<d>/fat/сова.rec\n", "Конвертировано 1 файлов из 2\n",
         {"fat/Сова.TRV"}, {"fat/Сова.wav"}},
        {"one name from two folders",
         [&](SndconvFiles& t, const std::string& d, auto&) {
             fs::create_directories(d + "/one");
             fs::create_directories(d + "/two");
             wav(t, d + "/one/owl.wav", 7);
             wav(t, d + "/two/owl.wav", 11);
             return std::string();
         },
         {"one/owl.wav", "two/owl.wav"}, "", "Конвертировано 2 файлов из 2\n", {"one/owl.TRV", "two/owl.TRV"},
         {"one/owl.wav", "two/owl.wav"}},
        {"the folder through a link",
         [&](SndconvFiles& t, const std::string& d, auto&) {
             fs::create_directories(d + "/real");
             fs::create_directory_symlink("real", d + "/link");
             wav(t, d + "/real/owl.wav", 7);
             wav(t, d + "/real/owl.rec", 11);
             return std::string();
         },
         {"real/owl.wav", "link/owl.rec"}, clash + "<d>/link/owl.rec\n", "Конвертировано 1 файлов из 2\n",
         {"real/owl.TRV"}, {"real/owl.wav"}},
        {"the folder through a bind mount",
         [&](SndconvFiles& t, const std::string& d, auto& mounts) {
             fs::create_directories(d + "/real");
             fs::create_directories(d + "/bound");
             wav(t, d + "/real/owl.wav", 7);
             wav(t, d + "/real/owl.rec", 11);
             mounts.emplace_back();
             return Mount::Bind(d + "/real", d + "/bound", &mounts.back());
         },
         {"real/owl.wav", "bound/owl.rec"}, clash + "<d>/bound/owl.rec\n", "Конвертировано 1 файлов из 2\n",
         {"real/owl.TRV"}, {"real/owl.wav"}},
        // Read after it is made, as one after the other would read it.
        {"a voice read through a bind mount after it is made",
         [&](SndconvFiles& t, const std::string& d, auto& mounts) {
             fs::create_directories(d + "/real");
             fs::create_directories(d + "/bound");
             wav(t, d + "/real/owl.wav", 7);
             mounts.emplace_back();
             return Mount::Bind(d + "/real", d + "/bound", &mounts.back());
         },
         {"real/owl.wav", "bound/owl.TRV"}, "Не Wav-файл: <d>/bound/owl.TRV\n", "Конвертировано 1 файлов из 2\n",
         {"real/owl.TRV"}, {"real/owl.wav"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<RunResult> runs;
        for (const char* jobs : {"1", "4"}) {
            const std::string d = dir + "/row" + jobs;
            fs::create_directory(d);
            std::vector<std::unique_ptr<Mount>> mounts;
            if (const std::string why = row.make(*this, d, mounts); !why.empty()) {
                // Root mounts a tmpfs and binds folders anywhere; a FAT
                // driver may be missing even so.
                if (IsRoot() && std::string(row.name).find("FAT") == std::string::npos) ADD_FAILURE() << why;
                std::cout << "[  SKIPPED ] " << row.name << ": " << why << std::endl;
                break;
            }
            std::vector<std::string> args = {"--jobs", jobs};
            for (const auto& a : row.args) args.push_back(a[0] == '-' ? a : d + "/" + a);
            RunResult r = run(args);
            for (std::string* text : {&r.err, &r.out}) {
                for (auto at = text->find(d); at != std::string::npos; at = text->find(d)) text->replace(at, d.size(), "<d>");
            }
            EXPECT_EQ(r.err, row.err) << "jobs " << jobs;
            EXPECT_EQ(r.out, row.out) << "jobs " << jobs;
            EXPECT_EQ(r.status, row.err.empty() ? 0 : 1) << "jobs " << jobs;
            // Each voice is the one its own recording makes alone.
            for (std::size_t i = 0; i < row.voices.size(); ++i) {
                const std::string alone = dir + "/alone-" + jobs;
                fs::create_directory(alone);
                fs::copy_file(d + "/" + row.from[i], alone + "/rec.wav", fs::copy_options::overwrite_existing);
                std::vector<std::string> one = {alone + "/rec.wav"};
                if (row.args[0] == "--any-input") one.insert(one.begin(), "--any-input");
                EXPECT_EQ(run(one).status, 0);
                EXPECT_TRUE(ReadText(d + "/" + row.voices[i]) == ReadText(alone + "/rec.TRV")) << row.voices[i];
            }
            for (const auto& name : FolderEntries(d)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
            runs.push_back(r);
        }
        if (runs.size() == 2) {
            EXPECT_EQ(runs[0].err, runs[1].err);
            EXPECT_EQ(runs[0].out, runs[1].out);
            EXPECT_EQ(runs[0].status, runs[1].status);
        }
    }
}

// Re-converting recordings whose voices exist, on a disk with room for one
// voice more: one after the other fits, and so does the parallel batch (it
// tries a file that found no room again once the files before it are in
// place, and goes on one file at a time).
TEST_F(SndconvFiles, ParallelBatchFitsWhereOneAfterTheOtherFits) {
    const std::string small = dir + "/small";
    fs::create_directory(small);
    std::unique_ptr<Mount> mount;
    // 12 files of 49 pages each (six recordings, six voices), and room for
    // one voice more.
    constexpr int kFiles = 6;
    constexpr int kSamples = 100'000;
    if (const std::string why = Mount::Tmpfs(small, (2 * kFiles + 1) * 49 * 4096 + 20 * 4096, &mount); !why.empty()) {
        ASSERT_FALSE(IsRoot()) << why;
        GTEST_SKIP() << why;
    }
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = small + "/r" + std::to_string(i);
        writeBytes(name + ".wav", Tone(kSamples, 3 + i));
        files.push_back(name + ".wav");
    }
    const auto voices = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < kFiles; ++i) all.push_back(ReadText(small + "/r" + std::to_string(i) + ".TRV"));
        return all;
    };
    // The voices as they were made once; the disk is nearly full now.
    std::vector<std::string> serial = {"--jobs", "1"};
    serial.insert(serial.end(), files.begin(), files.end());
    ASSERT_EQ(run(serial).status, 0);
    const auto made = voices();
    for (const char* jobs : {"1", "4", "4", "1"}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> args = {"--jobs", jobs};
        args.insert(args.end(), files.begin(), files.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "Конвертировано 6 файлов из 6\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(voices() == made);
        EXPECT_EQ(TemporariesIn(small), 0);
    }
}

}  // namespace
