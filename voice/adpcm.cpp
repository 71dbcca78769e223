#include "voice/adpcm.h"

#include <algorithm>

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

// The per-sample encoder's magnitude for |diff| = a: how many of the row's
// thresholds it reaches.
inline unsigned MagnitudeFor(int a, const QuantiserRow& row) {
    const int32_t* t = row.threshold;
    return unsigned(a >= t[1]) + unsigned(a >= t[2]) + unsigned(a >= t[3]) + unsigned(a >= t[4]) +
           unsigned(a >= t[5]) + unsigned(a >= t[6]) + unsigned(a >= t[7]);
}

// The plain encoder's quantiser for runs of samples, laid out for a loop
// whose every sample waits on the one before: a sample's prediction is the
// last one's result, so what counts is the latency from one prediction to
// the next. Everything the encoder takes from the magnitude m (what the
// decoder will add, the next step index, m itself) is packed into one
// 64-bit word per m, and the word for m is the row's base word plus one
// increment for each threshold |diff| reaches. So the word comes from seven
// compares masking seven increments and a tree of adds, side by side,
// instead of m first and then a load indexed by it.
struct RunQuantiserRow {
    int64_t lastBelow[8];   // threshold - 1 for m = 1 ... 7 ([0] unused)
    uint64_t increment[8];  // [0] the word for m = 0; [m] word(m) - word(m - 1)
};

// A word: bits 0-31 the delta, 32-34 the magnitude, 40-63 the next row's
// place in the table, in bytes (so neither needs more than one operation to
// take out). Every field rises with m (the delta with the threshold, the step
// index as the index table goes, clamped), so no increment borrows from the
// field above it.
constexpr uint64_t RunWord(const QuantiserRow& row, int m) {
    return uint64_t(uint32_t(row.delta[m])) | uint64_t(m) << 32 |
           uint64_t(row.next[m] * sizeof(RunQuantiserRow)) << 40;
}

struct RunQuantiserTable {
    RunQuantiserRow rows[kMaxStepIndex + 1];
};

constexpr RunQuantiserTable MakeRunQuantiserTable() {
    RunQuantiserTable table{};
    for (int i = 0; i <= kMaxStepIndex; ++i) {
        const QuantiserRow& row = kQuantiser.rows[i];
        table.rows[i].increment[0] = RunWord(row, 0);
        for (int m = 1; m < 8; ++m) {
            table.rows[i].lastBelow[m] = row.threshold[m] - 1;
            table.rows[i].increment[m] = RunWord(row, m) - RunWord(row, m - 1);
        }
    }
    return table;
}

constexpr RunQuantiserTable kRunQuantiser = MakeRunQuantiserTable();

// A value the optimiser takes as it comes, without looking at how it was
// made (no instruction is emitted). Left to itself, clang turns "increment
// AND compare mask" into a select, and that into a branch around a load
// that real sound mispredicts, or into vector compares and a
// population count, and it makes a chain of seven adds out of a tree of
// three levels.
inline uint64_t AsComputed(uint64_t v) {
    asm("" : "+r"(v));
    return v;
}

class RunEncoder {
public:
    explicit RunEncoder(const AdpcmState& s)
        : predicted_(s.predicted), row_(&kRunQuantiser.rows[s.stepIndex]) {}
    void store(AdpcmState& s) const {
        s.predicted = static_cast<int16_t>(predicted_);
        s.stepIndex = static_cast<int8_t>(row_ - kRunQuantiser.rows);
    }

    inline unsigned encode(int16_t sample) {
        // 64-bit throughout, so nothing is widened on the way to the masks.
        const int64_t diff = int64_t(sample) - predicted_;
        const int64_t sign = diff >> 63;  // -1 below the prediction, else 0
        const int64_t a = diff < 0 ? -diff : diff;
        const RunQuantiserRow& r = *row_;
        // The increment for threshold m where a reaches it (a - threshold
        // + 1 > 0, so the sign of lastBelow - a is set), else 0.
        const auto reached = [&](int m) {
            const int64_t below = int64_t(AsComputed(uint64_t(r.lastBelow[m] - a)));
            return r.increment[m] & uint64_t(below >> 63);
        };
        const uint64_t word = AsComputed(AsComputed(r.increment[0] + reached(1)) +
                                         AsComputed(reached(2) + reached(3))) +
                              AsComputed(AsComputed(reached(4) + reached(5)) +
                                         AsComputed(reached(6) + reached(7)));
        const int64_t delta = uint32_t(word);
        // Only the side the prediction moves to can need the clamp.
        const int64_t up = std::min<int64_t>(predicted_ + delta, kMaxPredicted);
        const int64_t down = std::max<int64_t>(predicted_ - delta, kMinPredicted);
        predicted_ = sign ? down : up;
        row_ = reinterpret_cast<const RunQuantiserRow*>(
            reinterpret_cast<const char*>(kRunQuantiser.rows) + (word >> 40));
        return unsigned(word >> 32 & 7) | (unsigned(sign) & 8u);
    }

private:
    int64_t predicted_;
    const RunQuantiserRow* row_;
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

AdpcmSearchEncoder::AdpcmSearchEncoder(int survivors)
    : survivors_(clamp(survivors, 1, kMaxSurvivors)) {}

uint64_t AdpcmSearchEncoder::encode(const int16_t* samples, std::size_t count, uint8_t* codes,
                                    int16_t* decoded, AdpcmState& state) {
    uint64_t error = 0;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kSpan, count - done);
        error += searchSpan(samples + done, n, codes + done, decoded ? decoded + done : nullptr, state);
        done += n;
    }
    return error;
}

void AdpcmSearchEncoder::encodePacked(const int16_t* samples, std::size_t count, uint8_t* packed,
                                      AdpcmState& state) {
    // kSpan is even: every span but the last fills whole bytes.
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kSpan, count - done);
        if (codes_.size() < n) codes_.resize(n);
        searchSpan(samples + done, n, codes_.data(), nullptr, state);
        uint8_t* out = packed + done / 2;
        std::size_t i = 0;
        for (; i + 1 < n; i += 2) out[i / 2] = static_cast<uint8_t>(codes_[i] << 4 | codes_[i + 1]);
        if (i < n) out[i / 2] = static_cast<uint8_t>(codes_[i] << 4);
        done += n;
    }
}

uint64_t AdpcmSearchEncoder::searchSpan(const int16_t* samples, std::size_t count, uint8_t* codes,
                                        int16_t* decoded, AdpcmState& state) {
    if (count == 0) return 0;
    const int limit = survivors_;
    // Grown to the longest span seen, at most kSpan samples.
    if (trail_.size() < count * std::size_t(limit)) trail_.resize(count * std::size_t(limit));

    // A decoder state still in the race, and the squared error of the path
    // that reached it.
    struct Live {
        int predicted;
        const QuantiserRow* row;
        uint64_t cost;
    };
    // A state one sample on: reached from survivor `parent` by `code`.
    struct Candidate {
        uint64_t cost;
        int predicted;
        uint8_t stepIndex;
        uint8_t parent;
        uint8_t code;
    };
    // Every survivor tries at most 4 codes; survivors are ranked by the next
    // kLookAhead samples.
    constexpr std::size_t kLookAhead = 3;
    constexpr int kCodesTried = 4;
    constexpr int kHashBits = 10;
    static_assert((1 << kHashBits) >= 2 * kMaxSurvivors * kCodesTried);
    Live live[kMaxSurvivors];
    Live next[kMaxSurvivors];
    Candidate candidates[kMaxSurvivors * kCodesTried];
    uint16_t order[kMaxSurvivors * kCodesTried];
    // States met in this sample: which candidate holds them. A slot counts
    // only when its stamp is the current sample's.
    uint16_t slot[1 << kHashBits];
    uint32_t stamp[1 << kHashBits] = {};
    uint32_t now = 0;

    int liveCount = 1;
    live[0] = {state.predicted, &kQuantiser.rows[state.stepIndex], 0};
    // The survivor on the per-sample encoder's own path (or a cheaper way to
    // the same state): keeping it makes the search never worse than that.
    int plain = 0;

    for (std::size_t t = 0; t < count; ++t) {
        const int x = samples[t];
        ++now;
        // Candidate 0 is the per-sample encoder's step from its survivor:
        // always kept, never merged into another.
        {
            const Live& l = live[plain];
            const int diff = x - l.predicted;
            const int sign = diff >> 31;
            const int a = (diff ^ sign) - sign;
            const unsigned m = MagnitudeFor(a, *l.row);
            const int p = clamp(l.predicted + ((l.row->delta[m] ^ sign) - sign), kMinPredicted, kMaxPredicted);
            const int64_t e = x - p;
            candidates[0] = {l.cost + uint64_t(e * e), p, l.row->next[m], uint8_t(plain),
                             uint8_t(m | (unsigned(sign) & 8u))};
        }
        int found = 1;
        const auto reach = [&](int from, unsigned magnitude, int sign) {
            const Live& l = live[from];
            const int delta = l.row->delta[magnitude];
            const int p = clamp(l.predicted + ((delta ^ sign) - sign), kMinPredicted, kMaxPredicted);
            const uint8_t index = l.row->next[magnitude];
            const int64_t e = x - p;
            const uint64_t cost = l.cost + uint64_t(e * e);
            const uint8_t code = uint8_t(magnitude | (unsigned(sign) & 8u));
            Candidate& pinned = candidates[0];
            if (p == pinned.predicted && index == pinned.stepIndex) {
                if (cost < pinned.cost) pinned = {cost, p, index, uint8_t(from), code};
                return;
            }
            // Paths that meet in the same decoder state go on as one, the
            // cheaper.
            const uint32_t key = uint32_t(p + 32768) * 89u + index;
            uint32_t h = (key * 2654435761u) >> (32 - kHashBits);
            while (stamp[h] == now) {
                Candidate& c = candidates[slot[h]];
                if (c.predicted == p && c.stepIndex == index) {
                    if (cost < c.cost) c = {cost, p, index, uint8_t(from), code};
                    return;
                }
                h = (h + 1) & ((1u << kHashBits) - 1);
            }
            stamp[h] = now;
            slot[h] = uint16_t(found);
            candidates[found++] = {cost, p, index, uint8_t(from), code};
        };

        for (int s = 0; s < liveCount; ++s) {
            const Live& l = live[s];
            const int diff = x - l.predicted;
            const int sign = diff >> 31;
            const int a = (diff ^ sign) - sign;
            const unsigned m = MagnitudeFor(a, *l.row);
            // The per-sample encoder's code and its neighbours: a smaller
            // magnitude keeps the step small for what follows, a larger one
            // lets it grow sooner.
            const unsigned low = m > 0 ? m - 1 : 0;
            const unsigned high = m < 7 ? m + 1 : 7;
            reach(s, m, sign);
            for (unsigned k = low; k <= high; ++k)
                if (k != m) reach(s, k, sign);
            // Right at the prediction: the smallest step to the other side.
            if (m == 0) reach(s, 0, ~sign);
        }

        // The pinned candidate and the most promising of the others: ranked
        // by their error so far plus that of the per-sample encoder's next
        // few samples from there. Ranked on the error so far alone, states
        // whose step has grown too large for what follows (or stayed too
        // small) look cheap for one more sample and crowd the better ones
        // out.
        int kept = found;
        for (int c = 0; c < found; ++c) order[c] = uint16_t(c);
        if (found > limit) {
            kept = limit;
            const std::size_t ahead = std::min<std::size_t>(kLookAhead, count - 1 - t);
            constexpr uint64_t kOut = UINT64_MAX;
            // The rank of a candidate, or kOut once it reaches `bound`.
            const auto rank = [&](const Candidate& cand, uint64_t bound) {
                int p = cand.predicted;
                const QuantiserRow* row = &kQuantiser.rows[cand.stepIndex];
                uint64_t r = cand.cost;
                for (std::size_t j = 1; j <= ahead && r < bound; ++j) {
                    const int y = samples[t + j];
                    const int diff = y - p;
                    const int sign = diff >> 31;
                    const int a = (diff ^ sign) - sign;
                    const unsigned m = MagnitudeFor(a, *row);
                    p = clamp(p + ((row->delta[m] ^ sign) - sign), kMinPredicted, kMaxPredicted);
                    row = &kQuantiser.rows[row->next[m]];
                    const int64_t e = y - p;
                    r += uint64_t(e * e);
                }
                return r < bound ? r : kOut;
            };
            // The limit - 1 best ranks so far, in order: once it is full, its
            // last rank bounds the others, and a candidate whose error so
            // far reaches it is left out without looking ahead (its rank
            // can never be lower). The survivors come in order of rank, so
            // the best candidates tend to come first.
            const int want = limit - 1;
            uint64_t bestRank[kMaxSurvivors];
            int have = 0;
            for (int c = 1; c < found && want > 0; ++c) {
                const uint64_t bound = have == want ? bestRank[want - 1] : kOut;
                const Candidate& cand = candidates[c];
                if (cand.cost >= bound) continue;
                const uint64_t r = rank(cand, bound);
                if (r >= bound) continue;
                int i = have < want ? have++ : want - 1;
                for (; i > 0 && bestRank[i - 1] > r; --i) {
                    bestRank[i] = bestRank[i - 1];
                    order[i + 1] = order[i];
                }
                bestRank[i] = r;
                order[i + 1] = uint16_t(c);
            }
            kept = 1 + have;
        }
        plain = 0;
        Step* trail = &trail_[t * std::size_t(limit)];
        for (int k = 0; k < kept; ++k) {
            const Candidate& c = candidates[order[k]];
            next[k] = {c.predicted, &kQuantiser.rows[c.stepIndex], c.cost};
            trail[k] = {int16_t(c.predicted), c.parent, c.code};
        }
        std::copy(next, next + kept, live);
        liveCount = kept;
    }

    int best = 0;
    for (int s = 1; s < liveCount; ++s)
        if (live[s].cost < live[best].cost) best = s;
    state.predicted = static_cast<int16_t>(live[best].predicted);
    state.stepIndex = static_cast<int8_t>(live[best].row - kQuantiser.rows);
    int at = best;
    for (std::size_t t = count; t-- > 0;) {
        const Step& step = trail_[t * std::size_t(limit) + std::size_t(at)];
        codes[t] = step.code;
        if (decoded) decoded[t] = step.predicted;
        at = step.parent;
    }
    return live[best].cost;
}

}  // namespace voice
