/*
 * Helpers for the card image tests: a per-process empty folder, voice files whose header fields
 * and data length can disagree, and small file readers. The data bytes follow TestDataByte, so
 * tests can predict every data byte.
 */
#include "loader/image/tests/test_voices.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "voice/voice_file.h"

namespace loader::image::testing {

std::string FreshFolder(const std::string& name) {
    // The process id keeps two runs of the suite (plain and sanitizer builds,
    // or ctest -j) out of each other's files.
    const std::filesystem::path dir = std::filesystem::path(SNDLOAD_IMAGE_TEST_TMP) /
                                      (name + "_" + std::to_string(::getpid()));
    // Clearing and recreating the folder gives each test an empty start even if this process id
    // left files behind in it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string WriteTestVoice(const std::string& path, int32_t sampleCount, uint8_t encoding,
                           int32_t dataLength, int64_t actualBytes) {
    voice::VoiceFileHeader header;
    header.sampleCount = sampleCount;
    header.dataLength = dataLength;
    header.encoding = encoding;
    // Only the duration is clamped to zero samples. The header keeps a negative count as given.
    header.durationMs = voice::DurationMsFor(sampleCount < 0 ? 0 : sampleCount);
    const auto bytes = header.toBytes();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A non-negative actualBytes lets the file hold more or fewer data bytes than its header
    // claims.
    const int64_t n = actualBytes < 0 ? dataLength : actualBytes;
    // Byte i is (i * 7 + 3) mod 256.
    for (int64_t i = 0; i < n; ++i) out.put(static_cast<char>(TestDataByte(i)));
    return path;
}

std::string WriteAdpcmVoice(const std::string& path, int32_t sampleCount) {
    // Encoding 0, with the data length that DataLengthFor gives for Adpcm4, so the header and the
    // data agree.
    return WriteTestVoice(path, sampleCount, 0,
                          voice::DataLengthFor(sampleCount, voice::VoiceEncoding::Adpcm4));
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads until the end of the file. A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace loader::image::testing
