#include "voice/adpcm.h"

namespace voice {
namespace {

constexpr int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kMinPredicted = -32767;  // the device's lower clamp
constexpr int kMaxPredicted = 32767;

inline void advance(uint8_t code, int delta, AdpcmState& state) {
    int predicted = (code & 8) ? state.predicted - delta : state.predicted + delta;
    if (predicted < kMinPredicted) predicted = kMinPredicted;
    if (predicted > kMaxPredicted) predicted = kMaxPredicted;
    state.predicted = static_cast<int16_t>(predicted);

    int index = state.stepIndex + kIndexTable[code];
    if (index < 0) index = 0;
    if (index > 88) index = 88;
    state.stepIndex = static_cast<int8_t>(index);
}

}  // namespace

uint8_t AdpcmEncodeSample(int16_t sample, AdpcmState& state) {
    int step = kStepTable[state.stepIndex];
    int diff = int(sample) - state.predicted;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int delta = step >> 3;
    if (diff >= step) {
        code |= 4;
        diff -= step;
        delta += step;
    }
    step >>= 1;
    if (diff >= step) {
        code |= 2;
        diff -= step;
        delta += step;
    }
    step >>= 1;
    if (diff >= step) {
        code |= 1;
        delta += step;
    }
    advance(code, delta, state);
    return code;
}

int16_t AdpcmDecodeSample(uint8_t code, AdpcmState& state) {
    code &= 0x0F;
    const int step = kStepTable[state.stepIndex];
    int delta = step >> 3;
    if (code & 4) delta += step;
    if (code & 2) delta += step >> 1;
    if (code & 1) delta += step >> 2;
    advance(code, delta, state);
    return state.predicted;
}

}  // namespace voice
