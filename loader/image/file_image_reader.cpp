#include "loader/image/file_image_reader.h"

#include <sys/types.h>

#include <utility>

namespace loader::image {

std::unique_ptr<FileImageReader> FileImageReader::Open(const std::string& path) {
    auto file = platform::FileHandle::Open(path, "rb");
    if (!file || fseeko(file.get(), 0, SEEK_END) != 0) return nullptr;
    const off_t size = ftello(file.get());
    if (size < 0) return nullptr;
    return std::unique_ptr<FileImageReader>(new FileImageReader(std::move(file), uint64_t(size)));
}

FileImageReader::~FileImageReader() = default;

bool FileImageReader::read(uint64_t offset, void* out, std::size_t size) const {
    if (offset > size_ || size > size_ - offset) return false;
    if (fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, file_.get()) == size;
}

}  // namespace loader::image
