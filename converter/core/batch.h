#pragma once
// The batch run behind the "Файлы Wav" button and the command line: converts
// the chosen files; only Abort ends it early. Recordings are converted on
// several worker threads at once, but every result is put in place and
// reported on the caller's thread strictly in the order of the files, so the
// user sees the same prompts in the same order, and the same summary, as if
// they had been converted one after the other. Within one batch a voice
// file is made from one recording only: a later recording that would
// replace it fails instead.
#include <string>
#include <vector>

#include "converter/core/wav_converter.h"
#include "platform/jobs/cancel_token.h"

namespace converter {

// The most workers a batch takes.
constexpr int kMaxBatchJobs = 64;

struct BatchResult {
    int converted = 0;
    int selected = 0;
    bool aborted = false;
    // Voices put in place that hold more samples than a card record can.
    int longerThanCard = 0;
    // The folders the voice files went into, each once, in the files' order.
    std::vector<std::string> folders;
};

// What a batch tells whoever watches it, always from the caller's thread.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    // The file whose result comes next: "Файл K из N: <name>", K from 1.
    virtual void reportingFile(int /*number*/, int /*count*/, const std::string& /*fileName*/) {}
    // Files reported so far, converted or failed.
    virtual void filesDone(int /*done*/, int /*count*/) {}
};

struct BatchOptions {
    // Worker threads, 1 to kMaxBatchJobs; 1 converts each file on the
    // caller's thread just before it is reported.
    int jobs = 1;
    // Stops the batch like Abort: nothing after the file being reported is
    // put in place.
    const platform::CancelToken* cancel = nullptr;
    BatchProgress* progress = nullptr;
};

// One worker per core.
int DefaultBatchJobs();

BatchResult RunConversionBatch(WavConverter& converter, const std::vector<std::string>& files,
                               voice::VoiceEncoding encoding, const BatchOptions& options = {});

// "Файл K из N: <name>"
std::string BatchStatusLine(int number, int count, const std::string& fileName);

// "Конвертировано N файлов из M", and where some voice is longer than a card
// holds, ", длиннее, чем помещается на карту: K".
std::string BatchSummary(const BatchResult& result);

// Where the voice files went, for the line under the summary: "Файлы .TRV
// в папке: /home/user/rec", or "Файлы .TRV — рядом с записями (папок: 3)";
// empty when no voice was made.
std::string VoicesWentLine(const BatchResult& result);

// "Ждут конвертирования: 3 файла": recordings opened from outside, waiting
// for the user to press "Конвертировать".
std::string WaitingFilesLine(int count);

}  // namespace converter
