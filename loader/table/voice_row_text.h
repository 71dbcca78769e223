#pragma once
// How the voice table writes numbers into its cells.
#include <cstdint>
#include <string>

namespace loader {

// Position among the voices, with a leading zero below 10: 01 … 09, 10, 100.
std::string VoiceNumberText(int number);

// Duration in seconds with one decimal and at most four significant digits:
// 12340 ms shows as "12.3". From 1000 s on the tenths are beyond four digits
// and show as 0; from 10000 s on the duration is given in hours with one
// decimal: 36000000 ms shows as "10.0 ч".
std::string SecondsText(int32_t durationMs, char decimalSeparator);

// "АДИКМ", "ИКМ 8", "ИКМ 16" for codes 0..2, empty for any other.
std::string EncodingName(int code);

}  // namespace loader
