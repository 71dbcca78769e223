// Arbitrary bytes as a voice list: whatever they hold, reading ends, stays
// within the list limits, and every entry is valid UTF-8 without control
// characters (the Windows-1251 fallback included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "loader/lists/list_format.h"

namespace {

bool validUtf8WithoutControls(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20) return false;
        const int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
        if (extra < 0 || i + extra >= s.size() + (extra == 0)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> entries;
    std::string error;
    const auto status = loader::ParseListText(
        std::string_view(reinterpret_cast<const char*>(data), size), "list.txt", &entries, &error);
    if (status == loader::ListReadStatus::Ok) {
        if (!error.empty() && !entries.empty()) std::abort();
        for (const std::string& e : entries) {
            // 1022 bytes a read, each byte at most three in UTF-8.
            if (e.empty() || e.size() > 3 * 1022 || !validUtf8WithoutControls(e)) std::abort();
        }
    } else if (error.find("list.txt") == std::string::npos || !entries.empty()) {
        std::abort();
    }
    return 0;
}
