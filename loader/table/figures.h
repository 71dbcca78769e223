#pragma once
// Figures as a person reads them: sizes in Кбайт, Мбайт or Гбайт beside the
// byte counts, playing times in hours, minutes and seconds. Russian texts,
// so the decimal separator is a comma whatever the system's locale.
#include <cstdint>
#include <string>
#include <vector>

namespace loader {

struct VoiceRow;

// "2,0 Гбайт", "3 Мбайт", "11 Кбайт": binary units; Гбайт from 1024 Мбайт
// on, with one decimal; Мбайт from 1024 Кбайт on and Кбайт below, whole.
// Rounded to the nearest, but a size that is not empty never reads as 0.
std::string SizeText(uint64_t bytes);

// A byte count with its size beside it: "2097146880 (2,0 Гбайт)"; "0" alone.
std::string BytesWithSizeText(uint64_t bytes);

// A file written for the user, as a success message names it: its name and
// its size on disk, "птицы.bix, 3 Мбайт".
std::string FileWithSizeText(const std::string& path);

// "45 с", "12 мин 30 с", "1 ч 5 мин 0 с", rounded to whole seconds.
std::string DurationText(uint64_t durationMs);

// How long the voices in use play one after the other: "Всего: 12 мин 30 с".
std::string TotalPlayingText(const std::vector<VoiceRow>& voices);

}  // namespace loader
