/*
 * Turns byte counts and millisecond durations into Russian display text. BytesWithSizeText and
 * FileWithSizeText reuse SizeText's rounded units, and TotalPlayingText sums the rows' durations
 * through DurationText.
 */
#include "loader/table/figures.h"

#include <algorithm>
#include <filesystem>

#include "loader/table/voice_table.h"
#include "platform/files/text.h"

namespace loader {

std::string SizeText(uint64_t bytes) {
    constexpr uint64_t kKiB = 1024;
    constexpr uint64_t kMiB = kKiB * 1024;
    constexpr uint64_t kGiB = kMiB * 1024;
    // The unit is chosen after rounding: 1023,6 Мбайт reads "1,0 Гбайт",
    // never "1024 Мбайт".
    const uint64_t kib = (bytes + kKiB / 2) / kKiB;
    // Raising a non-empty size to 1 keeps it from reading 0: 300 bytes gives kib 0 and reads "1
    // Кбайт".
    if (kib < 1024) return std::to_string(bytes == 0 ? 0 : std::max<uint64_t>(kib, 1)) + " Кбайт";
    const uint64_t mib = (bytes + kMiB / 2) / kMiB;
    if (mib < 1024) return std::to_string(mib) + " Мбайт";
    // Whole GiB times ten plus the rounded tenths of the remainder keeps bytes*10 from
    // overflowing; 2097146880 bytes gives 1*10 + 10 = 20 tenths, "2,0 Гбайт".
    const uint64_t tenths = bytes / kGiB * 10 + (bytes % kGiB * 10 + kGiB / 2) / kGiB;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " Гбайт";
}

std::string BytesWithSizeText(uint64_t bytes) {
    if (bytes == 0) return "0";
    return std::to_string(bytes) + " (" + SizeText(bytes) + ")";
}

std::string FileWithSizeText(const std::string& path) {
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(path, ec);
    // A file whose size cannot be read shows "0 Кбайт".
    return platform::ExtractFileName(path) + ", " + SizeText(ec ? 0 : bytes);
}

std::string DurationText(uint64_t durationMs) {
    // Rounds to the nearest second: 90499 ms gives 90 s, "1 мин 30 с".
    const uint64_t seconds = (durationMs + 500) / 1000;
    const uint64_t hours = seconds / 3600;
    const uint64_t minutes = seconds / 60 % 60;
    std::string text;
    if (hours > 0) text += std::to_string(hours) + " ч ";
    if (hours > 0 || minutes > 0) text += std::to_string(minutes) + " мин ";
    return text + std::to_string(seconds % 60) + " с";
}

std::string TotalPlayingText(const std::vector<VoiceRow>& voices) {
    uint64_t total = 0;
    // A damaged header's negative duration plays for no time at all.
    for (const VoiceRow& row : voices)
        if (row.inUse && row.durationMs > 0) total += uint64_t(row.durationMs);
    return "Всего: " + DurationText(total);
}

}  // namespace loader
