/*
 * Converts the listed files in order and counts those whose ConvertWavFile answer is 0. Any other
 * answer except Retry or Ignore stops the loop and marks the result aborted, so converted can fall
 * short of selected either way.
 */
#include "converter/batch.h"

#include "platform/message_box.h"
#include "platform/text.h"

namespace converter {

BatchResult RunConversionBatch(WavConverter& converter, const std::vector<std::string>& files,
                               voice::VoiceEncoding encoding,
                               const std::function<void(const std::string&)>& onFile) {
    BatchResult result;
    result.selected = static_cast<int>(files.size());
    for (const auto& path : files) {
        // Only the name part is passed, and it is passed before the conversion starts.
        if (onFile) onFile(platform::ExtractFileName(path));
        const int answer = converter.ConvertWavFile(path, encoding);
        if (answer == 0) ++result.converted;
        // Retry does not convert the same file again: it goes on like Ignore.
        if (answer != 0 && answer != platform::IDRETRY && answer != platform::IDIGNORE) {
            result.aborted = true;
            break;
        }
    }
    return result;
}

std::string BatchSummary(const BatchResult& result) {
    return "Конвертировано " + std::to_string(result.converted) + " файлов из " +
           std::to_string(result.selected);
}

}  // namespace converter
