// Arbitrary argument lists (NUL-separated) through the converter's decision
// between its window and its command line. Conversions are not run: the
// paths would come from the fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/cli/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += char(data[i]);
    }
    converter::WantsConverterWindow(args);
    return 0;
}
