#pragma once
// An image file (or a card's block device) opened for inspection.
#include <memory>
#include <utility>
#include <string>

#include "loader/image/card_directory.h"
#include "platform/files/input_file.h"

namespace loader::image {

class FileImageReader : public ImageReader {
public:
    // nullptr when the path is no regular file or block device, or cannot be
    // read; *problem (if given) says which.
    static std::unique_ptr<FileImageReader> Open(const std::string& path,
                                                 platform::InputFile::Problem* problem = nullptr);
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, std::size_t size) const override;
    int fileDescriptor() const override { return file_.fd(); }

private:
    explicit FileImageReader(platform::InputFile file)
        : file_(std::move(file)), size_(file_.size()) {}
    platform::InputFile file_;
    uint64_t size_;
};

}  // namespace loader::image
