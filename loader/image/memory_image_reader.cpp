/*
 * Copies a range out of caller-owned bytes; the bounds check subtracts rather than adds, so offset
 * plus size cannot overflow.
 */
#include "loader/image/memory_image_reader.h"

#include <cstring>

namespace loader::image {

bool MemoryImageReader::read(uint64_t offset, void* out, std::size_t size) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    if (size > 0) std::memcpy(out, bytes_.data() + offset, size);
    return true;
}

}  // namespace loader::image
