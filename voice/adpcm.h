#pragma once
// IMA ADPCM as the device decodes it: the published algorithm with the
// predicted sample clamped from below at -32767 instead of -32768.
#include <cstddef>
#include <cstdint>

namespace voice {

struct AdpcmState {
    int16_t predicted = 0;
    int8_t stepIndex = 0;
};

// Encodes one sample and advances the state; returns the 4-bit code.
uint8_t AdpcmEncodeSample(int16_t sample, AdpcmState& state);

// Decodes one 4-bit code and advances the state; returns the new predicted
// sample. Only the low nibble of code is used.
int16_t AdpcmDecodeSample(uint8_t code, AdpcmState& state);

// Whole runs of samples, exactly as the per-sample calls one after the other
// but without a call per sample: the converter and the player go through
// these. Encoding packs two codes a byte, the earlier sample in the high
// nibble; with an odd count the last byte's low nibble is 0. `packed` holds
// (count + 1) / 2 bytes.
void AdpcmEncodePacked(const int16_t* samples, std::size_t count, uint8_t* packed,
                       AdpcmState& state);
// Decodes count codes from packed nibbles (high nibble first) into samples.
void AdpcmDecodePacked(const uint8_t* packed, std::size_t count, int16_t* samples,
                       AdpcmState& state);

}  // namespace voice
