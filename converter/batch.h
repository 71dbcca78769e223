#pragma once
// The batch run behind the "Файлы Wav" button and the command line: converts
// the chosen files one after the other; only Abort ends it early.
#include <functional>
#include <string>
#include <vector>

#include "converter/wav_converter.h"

namespace converter {

struct BatchResult {
    int converted = 0;
    int selected = 0;
    bool aborted = false;
};

// Calls onFile(fileNamePart) before each file so a window can repaint its
// status line.
BatchResult RunConversionBatch(WavConverter& converter, const std::vector<std::string>& files,
                               voice::VoiceEncoding encoding,
                               const std::function<void(const std::string&)>& onFile = {});

// "Конвертировано N файлов из M"
std::string BatchSummary(const BatchResult& result);

}  // namespace converter
