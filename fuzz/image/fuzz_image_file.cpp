// Arbitrary bytes as a card image, inspected through the same file reader
// as `sndload inspect`: the bytes sit in an anonymous memory file, opened by
// path with the checked opener, so nothing touches a disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loader/image/card_directory.h"
#include "loader/image/card_image_report.h"
#include "loader/image/file_image_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("fuzz_image_file", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();
    const auto reader = loader::image::FileImageReader::Open(path);
    if (!reader || reader->size() != size) std::abort();
    const auto image = loader::image::DecodeCardDirectory(*reader, loader::image::ImageMedium::File);
    if (image.sizeBytes != size) std::abort();
    loader::image::FormatInspection(image);
    return 0;
}
