#include "loader/image/file_image_reader.h"

#include <sys/types.h>

namespace loader::image {

std::unique_ptr<FileImageReader> FileImageReader::Open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    if (fseeko(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const off_t size = ftello(file);
    if (size < 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<FileImageReader>(new FileImageReader(file, uint64_t(size)));
}

FileImageReader::~FileImageReader() { std::fclose(file_); }

bool FileImageReader::read(uint64_t offset, void* out, std::size_t size) const {
    if (offset > size_ || size > size_ - offset) return false;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, file_) == size;
}

}  // namespace loader::image
