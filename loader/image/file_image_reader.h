#pragma once
// An image file opened for inspection.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "loader/image/card_image_report.h"
#include "platform/file_handle.h"

namespace loader::image {

class FileImageReader : public ImageReader {
public:
    static std::unique_ptr<FileImageReader> Open(const std::string& path);
    ~FileImageReader() override;
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, std::size_t size) const override;

private:
    FileImageReader(platform::FileHandle file, uint64_t size) : file_(std::move(file)), size_(size) {}
    platform::FileHandle file_;
    uint64_t size_;
};

}  // namespace loader::image
