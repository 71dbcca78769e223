#pragma once
// Voice files and folders for the card image tests, made on the spot.
#include <cstdint>
#include <string>
#include <vector>

namespace loader::image::testing {

// A fresh, empty folder for one test.
std::string FreshFolder(const std::string& name);

// Writes a voice file with the given header fields and `actualBytes` data
// bytes (a counting pattern); actualBytes < 0 means exactly dataLength.
std::string WriteTestVoice(const std::string& path, int32_t sampleCount, uint8_t encoding,
                           int32_t dataLength, int64_t actualBytes = -1);
// A well-formed voice of n samples.
std::string WriteAdpcmVoice(const std::string& path, int32_t sampleCount);

std::vector<uint8_t> ReadAll(const std::string& path);
bool Exists(const std::string& path);
// The data byte at position i of a test voice.
inline uint8_t TestDataByte(uint64_t i) { return static_cast<uint8_t>(i * 7 + 3); }

}  // namespace loader::image::testing
