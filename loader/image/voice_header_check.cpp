#include "loader/image/card_builder.h"
#include "loader/image/card_directory.h"
#include "loader/image/card_layout.h"

namespace loader::image {

std::optional<std::string> VoiceHeaderProblem(const voice::VoiceFileHeader& header,
                                              const std::string& path) {
    const std::string formatError = "Файл " + path + " - неверный формат";
    if (!header.magicOk) return formatError;
    // A negative length would make the record's size meaningless.
    if (header.dataLength < 0 || header.sampleCount < 0)
        return formatError + ": отрицательная длина данных";
    // The directory keeps the sample count in 24 bits; more would be stored
    // as a different voice length than the record holds.
    if (header.sampleCount > int32_t{kMaxSampleCount})
        return "Файл " + path + ": " + voice::kVoiceTooLongForCardText;
    // Data shorter than its samples need would give a record the device
    // plays past its end. An unknown encoding has no rule to check against.
    if (const auto need = RecordDataLength(uint32_t(header.sampleCount), header.encoding);
        need && uint64_t(header.dataLength) < *need)
        return formatError + ": данных меньше, чем нужно для числа отсчётов";
    return std::nullopt;
}

}  // namespace loader::image
