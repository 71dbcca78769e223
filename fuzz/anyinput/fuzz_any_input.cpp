// Arbitrary bytes as a recording of any format, read from memory through the
// converter's input layer, plain and with normalizing and trimming. Whatever
// the bytes, the read must end without a crash, a hang or a leak, and what it
// returns must fit what was asked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "converter/core/recording_reader.h"

// libsndfile 1.2.0 (Debian 12) leaves the Vorbis stream information of an Ogg
// file it gives up on unfreed: a fault of the library, a few kilobytes per
// broken file, not of the layer fuzzed here.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

// Every input makes the decoders allocate and free blocks of hundreds of
// kilobytes; behind ASan's default quarantine of 256 MB each would be fresh
// memory from the system, faulted in page by page, and the target would run
// at a third of its speed. 16 MB still holds the blocks freed by the last
// few inputs, which is where a use after free would reach.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    converter::MemoryRecordingBytes bytes(std::span<const uint8_t>(data, size));
    // Under a second of voice at most: a tiny file may announce a long
    // recording, and decoding it whole would only slow the search.
    constexpr int64_t kMaxSamples = 1 << 14;
    using Status = converter::RecordingStatus;
    // One way of reading an input, chosen by its last byte: every way costs
    // a resampler of its own (designing its filter is most of the time a
    // short input takes), normalizing two.
    const uint8_t way = size > 0 ? data[size - 1] : 0;
    converter::RecordingSettings settings;
    settings.normalize = way & 1;
    settings.trim = way & 2;
    settings.trimThreshold = 127;
    settings.maxSamples = kMaxSamples;
    const auto read = converter::ReadAnyRecording(bytes, settings);
    if (read.status == Status::Read || read.status == Status::CutShort) {
        if (int64_t(read.samples.size()) > kMaxSamples) std::abort();
        if (settings.trim && !read.samples.empty() &&
            (std::abs(int(read.samples.front())) < 127 || std::abs(int(read.samples.back())) < 127))
            std::abort();
    } else if (!read.samples.empty()) {
        std::abort();
    }
    return 0;
}
