#include "converter/core/batch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/files/text.h"
#include "platform/ui/message_box.h"

namespace converter {
namespace {

// Results converted ahead of the one being reported, beyond one a worker:
// each holds only its temporary voice file, no samples.
constexpr int kQueueAhead = 2;
// How often a batch waiting for a result looks at its cancel token.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

// Only Abort (or a box closed some other way) ends a batch; Retry does not
// convert the same file again: it goes on like Ignore.
bool EndsBatch(int answer) {
    return answer != 0 && answer != platform::IDRETRY && answer != platform::IDIGNORE;
}

// The file a recording's name leads to: a link named as the recording is
// followed, even to a voice file not made yet.
std::string ReadKey(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    for (int hop = 0; hop < 40 && fs::is_symlink(p, ec); ++hop) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return SameNameKey(p.string());
}

// For each file, the latest earlier file of the batch whose voice file it
// reads (a list holding owl.wav and then owl.TRV), -1 for none: it must not
// be read before that voice is in place, as it would not be one after the
// other.
std::vector<int> EarlierVoiceRead(const std::vector<std::string>& files) {
    std::vector<int> earlier(files.size(), -1);
    std::map<std::string, int> writtenBy;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const auto it = writtenBy.find(ReadKey(files[i])); it != writtenBy.end())
            earlier[i] = it->second;
        writtenBy[SameNameKey(VoiceFilePathFor(files[i]))] = int(i);
    }
    return earlier;
}

// Puts one file's voice in place and reports it; true when the batch ends
// there.
bool Report(WavConverter& converter, PreparedVoice& prepared, VoicesMade& made, BatchResult& result) {
    const int answer = converter.FinishVoice(prepared, &made);
    if (answer == 0) {
        ++result.converted;
        std::string folder = std::filesystem::path(VoiceFilePathFor(prepared.where)).parent_path().string();
        if (folder.empty()) folder = ".";
        if (std::find(result.folders.begin(), result.folders.end(), folder) == result.folders.end())
            result.folders.push_back(std::move(folder));
    }
    if (prepared.longerThanCard) ++result.longerThanCard;
    return EndsBatch(answer);
}

class ParallelBatch {
public:
    ParallelBatch(WavConverter& converter, const std::vector<std::string>& files,
                  voice::VoiceEncoding encoding, const BatchOptions& options)
        : converter_(converter), files_(files), encoding_(encoding), options_(options),
          count_(int(files.size())), window_(options.jobs + kQueueAhead),
          earlier_(EarlierVoiceRead(files)), slots_(files.size()) {}

    ~ParallelBatch() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // Conversions under way stop at their next block; their temporaries,
        // and those of every result not reported, are removed.
        stopWorkers_.cancel();
        changed_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    BatchResult run() {
        BatchResult result;
        result.selected = count_;
        const int workers = std::min(options_.jobs, count_);
        for (int w = 0; w < workers; ++w) workers_.emplace_back([this] { work(); });
        bool oneByOne = false;
        for (int k = 0; k < count_; ++k) {
            if (options_.progress)
                options_.progress->reportingFile(k + 1, count_, platform::ExtractFileName(files_[k]));
            PreparedVoice prepared;
            if (!oneByOne && !take(k, prepared)) {
                result.aborted = true;
                break;
            }
            if (!oneByOne && prepared.outOfRoom) {
                // The voices converted ahead may hold the room this one
                // lacked: they go, and from here on the batch converts one
                // file after the other, this one again first, so that it
                // fits wherever --jobs 1 fits.
                retreat();
                oneByOne = true;
            }
            if (oneByOne) {
                prepared = converter_.PrepareVoice(files_[k], encoding_, options_.cancel);
                if (prepared.cancelled || (options_.cancel && options_.cancel->cancelled())) {
                    result.aborted = true;
                    break;
                }
            }
            const bool ends = Report(converter_, prepared, made_, result);
            {
                std::lock_guard lock(mutex_);
                reported_ = k + 1;
            }
            changed_.notify_all();
            if (options_.progress) options_.progress->filesDone(k + 1, count_);
            if (ends) {
                result.aborted = true;
                break;
            }
        }
        return result;
    }

private:
    struct Slot {
        bool ready = false;
        PreparedVoice voice;
        std::exception_ptr error;
    };

    // Stops the workers and drops every result converted ahead, with its
    // temporary voice file.
    void retreat() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopWorkers_.cancel();
        changed_.notify_all();
        for (auto& worker : workers_) worker.join();
        workers_.clear();
        std::vector<Slot>().swap(slots_);
    }

    // Waits for file k's result; false when the batch was cancelled first.
    bool take(int k, PreparedVoice& prepared) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (options_.cancel && options_.cancel->cancelled()) return false;
            if (slots_[k].ready) break;
            changed_.wait_for(lock, kCancelPoll);
        }
        // A conversion that threw ends the batch here, as it would have one
        // after the other.
        if (slots_[k].error) std::rethrow_exception(slots_[k].error);
        prepared = std::move(slots_[k].voice);
        return true;
    }

    void work() {
        for (;;) {
            int i = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stop_ || next_ >= count_ ||
                           (next_ < reported_ + window_ && earlier_[next_] < reported_);
                });
                if (stop_ || next_ >= count_) return;
                i = next_++;
            }
            Slot done;
            try {
                done.voice = converter_.PrepareVoice(files_[i], encoding_, &stopWorkers_);
            } catch (...) {
                done.error = std::current_exception();
            }
            done.ready = true;
            {
                std::lock_guard lock(mutex_);
                slots_[i] = std::move(done);
            }
            changed_.notify_all();
        }
    }

    WavConverter& converter_;
    const std::vector<std::string>& files_;
    voice::VoiceEncoding encoding_;
    const BatchOptions& options_;
    const int count_;
    const int window_;
    const std::vector<int> earlier_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    int next_ = 0;      // the next file a worker takes
    int reported_ = 0;  // files put in place and reported
    bool stop_ = false;
    platform::CancelToken stopWorkers_;
    std::vector<std::thread> workers_;
    VoicesMade made_;
};

BatchResult RunSerialBatch(WavConverter& converter, const std::vector<std::string>& files,
                           voice::VoiceEncoding encoding, const BatchOptions& options) {
    BatchResult result;
    result.selected = static_cast<int>(files.size());
    VoicesMade made;
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (options.progress)
            options.progress->reportingFile(int(k) + 1, result.selected, platform::ExtractFileName(files[k]));
        PreparedVoice prepared = converter.PrepareVoice(files[k], encoding, options.cancel);
        if (prepared.cancelled || (options.cancel && options.cancel->cancelled())) {
            result.aborted = true;
            break;
        }
        const bool ends = Report(converter, prepared, made, result);
        if (options.progress) options.progress->filesDone(int(k) + 1, result.selected);
        if (ends) {
            result.aborted = true;
            break;
        }
    }
    return result;
}

}  // namespace

int DefaultBatchJobs() {
    return std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxBatchJobs);
}

BatchResult RunConversionBatch(WavConverter& converter, const std::vector<std::string>& files,
                               voice::VoiceEncoding encoding, const BatchOptions& options) {
    if (options.jobs <= 1 || files.size() <= 1)
        return RunSerialBatch(converter, files, encoding, options);
    BatchOptions bounded = options;
    bounded.jobs = std::min(options.jobs, kMaxBatchJobs);
    return ParallelBatch(converter, files, encoding, bounded).run();
}

std::string BatchStatusLine(int number, int count, const std::string& fileName) {
    return "Файл " + std::to_string(number) + " из " + std::to_string(count) + ": " + fileName;
}

std::string BatchSummary(const BatchResult& result) {
    std::string line = "Конвертировано " + std::to_string(result.converted) + " файлов из " +
                       std::to_string(result.selected);
    if (result.longerThanCard > 0)
        line += ", длиннее, чем помещается на карту: " + std::to_string(result.longerThanCard);
    return line;
}

std::string VoicesWentLine(const BatchResult& result) {
    if (result.folders.empty()) return {};
    if (result.folders.size() == 1) return "Файлы .TRV в папке: " + result.folders.front();
    return "Файлы .TRV — рядом с записями (папок: " + std::to_string(result.folders.size()) + ")";
}

std::string WaitingFilesLine(int count) {
    // 1 файл, 2 файла, 5 файлов, 11 файлов, 21 файл, 22 файла.
    const int lastTwo = count % 100;
    const int last = count % 10;
    const char* noun = (lastTwo >= 11 && lastTwo <= 14) ? "файлов"
                       : last == 1                       ? "файл"
                       : (last >= 2 && last <= 4)        ? "файла"
                                                         : "файлов";
    return "Ждут конвертирования: " + std::to_string(count) + " " + noun;
}

}  // namespace converter
