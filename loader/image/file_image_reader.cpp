#include "loader/image/file_image_reader.h"

namespace loader::image {

std::unique_ptr<FileImageReader> FileImageReader::Open(const std::string& path,
                                                       platform::InputFile::Problem* problem) {
    // An image file, or a card read back through its block device; never a
    // FIFO or a character device, which would block or never end.
    platform::InputFile file = platform::InputFile::Open(path, platform::InputKind::RegularOrBlockDevice);
    if (problem) *problem = file.problem();
    if (!file) return nullptr;
    return std::unique_ptr<FileImageReader>(new FileImageReader(std::move(file)));
}

bool FileImageReader::read(uint64_t offset, void* out, std::size_t size) const {
    if (offset > size_ || size > size_ - offset) return false;
    return file_.readAt(offset, out, size);
}

}  // namespace loader::image
