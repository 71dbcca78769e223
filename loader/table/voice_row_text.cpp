#include "loader/table/voice_row_text.h"

#include <cstdlib>

namespace loader {

std::string VoiceNumberText(int number) {
    return (number <= 9 ? "0" : "") + std::to_string(number);
}

std::string SecondsText(int32_t durationMs, char decimalSeparator) {
    int64_t ms = durationMs;
    const bool negative = ms < 0;
    if (negative) ms = -ms;
    // Beyond four digits of seconds the figure would lose its meaning (and
    // its last digits in a 75-pixel column): hours, with one decimal.
    if ((ms + 500) / 1000 >= 10000) {
        const int64_t tenthsOfHours = (ms + 180000) / 360000;
        return std::string(negative ? "-" : "") + std::to_string(tenthsOfHours / 10) + decimalSeparator +
               std::to_string(tenthsOfHours % 10) + " ч";
    }
    int64_t tenths;
    if (ms < 1000 * 1000) {
        tenths = (ms + 50) / 100;
    } else {
        tenths = (ms + 500) / 1000 * 10;
    }
    std::string text = std::to_string(tenths / 10) + decimalSeparator + std::to_string(tenths % 10);
    return negative && tenths != 0 ? "-" + text : text;
}

std::string EncodingName(int code) {
    switch (code) {
        case 0: return "АДИКМ";
        case 1: return "ИКМ 8";
        case 2: return "ИКМ 16";
        default: return "";
    }
}

}  // namespace loader
