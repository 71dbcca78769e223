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
constexpr int kMaxStepIndex = 88;

constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The codec state in plain ints, so a run of samples keeps it in registers.
struct Codec {
    int predicted;
    int stepIndex;

    explicit Codec(const AdpcmState& s) : predicted(s.predicted), stepIndex(s.stepIndex) {}
    void store(AdpcmState& s) const {
        s.predicted = static_cast<int16_t>(predicted);
        s.stepIndex = static_cast<int8_t>(stepIndex);
    }

    // Written with masks instead of branches: on real sound the comparisons
    // are unpredictable and mispredictions would cost more than the work.
    inline unsigned encode(int sample) {
        int step = kStepTable[stepIndex];
        int diff = sample - predicted;
        const int sign = diff >> 31;  // -1 below the prediction, else 0
        diff = (diff ^ sign) - sign;
        unsigned code = unsigned(sign) & 8u;
        int delta = step >> 3;
        int take = -int(diff >= step);
        code |= 4u & unsigned(take);
        diff -= step & take;
        delta += step & take;
        step >>= 1;
        take = -int(diff >= step);
        code |= 2u & unsigned(take);
        diff -= step & take;
        delta += step & take;
        step >>= 1;
        take = -int(diff >= step);
        code |= 1u & unsigned(take);
        delta += step & take;
        predicted = clamp(predicted + ((delta ^ sign) - sign), kMinPredicted, kMaxPredicted);
        stepIndex = clamp(stepIndex + kIndexTable[code], 0, kMaxStepIndex);
        return code;
    }

    inline int decode(unsigned code) {
        const int step = kStepTable[stepIndex];
        int delta = step >> 3;
        if (code & 4) delta += step;
        if (code & 2) delta += step >> 1;
        if (code & 1) delta += step >> 2;
        predicted = clamp((code & 8) ? predicted - delta : predicted + delta, kMinPredicted,
                          kMaxPredicted);
        stepIndex = clamp(stepIndex + kIndexTable[code], 0, kMaxStepIndex);
        return predicted;
    }
};

// The encoder's quantiser per step index, precomputed for runs of samples.
// The greedy choice of bits 2, 1, 0 picks the largest magnitude m whose
// threshold step*b2 + (step>>1)*b1 + (step>>2)*b0 is still <= |diff|; as
// those thresholds rise with m, m is simply how many of them |diff| reaches,
// and the seven comparisons run side by side instead of one after another.
struct QuantiserRow {
    int32_t threshold[8];  // [0] is 0 and never compared
    int32_t delta[8];      // threshold + step>>3: what the decoder will add
    uint8_t next[8];       // the clamped step index after magnitude m
};

struct QuantiserTable {
    QuantiserRow rows[kMaxStepIndex + 1];
};

constexpr QuantiserTable MakeQuantiserTable() {
    QuantiserTable table{};
    for (int i = 0; i <= kMaxStepIndex; ++i) {
        const int step = kStepTable[i];
        for (int m = 0; m < 8; ++m) {
            const int t = ((m & 4) ? step : 0) + ((m & 2) ? step >> 1 : 0) + ((m & 1) ? step >> 2 : 0);
            table.rows[i].threshold[m] = t;
            table.rows[i].delta[m] = t + (step >> 3);
            table.rows[i].next[m] = static_cast<uint8_t>(clamp(i + kIndexTable[m], 0, kMaxStepIndex));
        }
    }
    return table;
}

constexpr QuantiserTable kQuantiser = MakeQuantiserTable();

class RunEncoder {
public:
    explicit RunEncoder(const AdpcmState& s)
        : predicted_(s.predicted), row_(&kQuantiser.rows[s.stepIndex]) {}
    void store(AdpcmState& s) const {
        s.predicted = static_cast<int16_t>(predicted_);
        s.stepIndex = static_cast<int8_t>(row_ - kQuantiser.rows);
    }

    inline unsigned encode(int sample) {
        const int diff = sample - predicted_;
        const int sign = diff >> 31;  // -1 below the prediction, else 0
        const int a = (diff ^ sign) - sign;
        const int32_t* t = row_->threshold;
        const unsigned magnitude = unsigned(a >= t[1]) + unsigned(a >= t[2]) + unsigned(a >= t[3]) +
                                   unsigned(a >= t[4]) + unsigned(a >= t[5]) + unsigned(a >= t[6]) +
                                   unsigned(a >= t[7]);
        const int delta = row_->delta[magnitude];
        predicted_ = clamp(predicted_ + ((delta ^ sign) - sign), kMinPredicted, kMaxPredicted);
        row_ = &kQuantiser.rows[row_->next[magnitude]];
        return magnitude | (unsigned(sign) & 8u);
    }

private:
    int predicted_;
    const QuantiserRow* row_;
};

}  // namespace

uint8_t AdpcmEncodeSample(int16_t sample, AdpcmState& state) {
    Codec c(state);
    const unsigned code = c.encode(sample);
    c.store(state);
    return static_cast<uint8_t>(code);
}

int16_t AdpcmDecodeSample(uint8_t code, AdpcmState& state) {
    Codec c(state);
    const int sample = c.decode(code & 0x0Fu);
    c.store(state);
    return static_cast<int16_t>(sample);
}

void AdpcmEncodePacked(const int16_t* samples, std::size_t count, uint8_t* packed,
                       AdpcmState& state) {
    RunEncoder c(state);
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        const unsigned high = c.encode(samples[i]);
        const unsigned low = c.encode(samples[i + 1]);
        packed[i / 2] = static_cast<uint8_t>(high << 4 | low);
    }
    if (i < count) packed[i / 2] = static_cast<uint8_t>(c.encode(samples[i]) << 4);
    c.store(state);
}

void AdpcmDecodePacked(const uint8_t* packed, std::size_t count, int16_t* samples,
                       AdpcmState& state) {
    Codec c(state);
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        const unsigned byte = packed[i / 2];
        samples[i] = static_cast<int16_t>(c.decode(byte >> 4));
        samples[i + 1] = static_cast<int16_t>(c.decode(byte & 0x0Fu));
    }
    if (i < count) samples[i] = static_cast<int16_t>(c.decode(packed[i / 2] >> 4));
    c.store(state);
}

}  // namespace voice
