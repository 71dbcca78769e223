#pragma once
// IMA ADPCM as the device decodes it: the published algorithm with the
// predicted sample clamped from below at -32767 instead of -32768.
#include <cstdint>

namespace voice {

struct AdpcmState {
    int16_t predicted = 0;
    int8_t stepIndex = 0;
};

// Encodes one sample and advances the state; returns the 4-bit code.
uint8_t AdpcmEncodeSample(int16_t sample, AdpcmState& state);

// Decodes one 4-bit code (0..15) and advances the state; returns the new
// predicted sample.
int16_t AdpcmDecodeSample(uint8_t code, AdpcmState& state);

}  // namespace voice
