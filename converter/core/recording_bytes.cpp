#include "converter/core/recording_bytes.h"

#include <algorithm>
#include <cstring>

namespace converter {

std::size_t MemoryRecordingBytes::readAt(int64_t offset, void* to, std::size_t count) {
    if (offset < 0 || offset >= size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - std::size_t(offset));
    std::memcpy(to, bytes_.data() + offset, n);
    return n;
}

namespace {
constexpr std::size_t kReadAhead = 64 * 1024;
}  // namespace

std::size_t FileRecordingBytes::readAt(int64_t offset, void* to, std::size_t count) {
    if (offset < 0 || offset >= size_ || count == 0) return 0;
    // A file that grows while it is read is read as it was when opened.
    count = std::min<std::size_t>(count, std::size_t(size_ - offset));
    if (count >= kReadAhead) return readFile(offset, to, count);
    const auto inAhead = [&] {
        return offset >= aheadAt_ && offset + int64_t(count) <= aheadAt_ + int64_t(ahead_.size());
    };
    if (!inAhead()) {
        ahead_.resize(std::min<std::size_t>(kReadAhead, std::size_t(size_ - offset)));
        ahead_.resize(readFile(offset, ahead_.data(), ahead_.size()));
        aheadAt_ = offset;
        // A read error: as much as there is.
        count = std::min(count, ahead_.size());
    }
    std::memcpy(to, ahead_.data() + (offset - aheadAt_), count);
    return count;
}

std::size_t FileRecordingBytes::readFile(int64_t offset, void* to, std::size_t count) {
    // A read error: the decoder sees the recording end there.
    const std::ptrdiff_t got = file_.readUpTo(uint64_t(offset), to, count);
    return got > 0 ? std::size_t(got) : 0;
}

}  // namespace converter
