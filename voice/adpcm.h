#pragma once
// IMA ADPCM as the device decodes it: the published algorithm with the
// predicted sample clamped from below at -32767 instead of -32768.
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The searching encoder: of all code sequences a decoder may be given, it
// looks for the one whose decoded samples come closest to the recording in
// squared error, keeping a bounded number of candidate decoder states
// (predicted, stepIndex) alive from sample to sample and merging those that
// meet in the same state. The states kept are those whose error so far, plus
// the per-sample encoder's error over the next few samples from there, is
// least. The decoder needs nothing new: the codes are plain IMA ADPCM,
// decoded by AdpcmDecodeSample exactly as it always has.
//
// Within one search the result is never worse than the per-sample encoder
// from the same state: that encoder's path is always among the candidates.
// Runs longer than kSpan are searched span after span, each
// starting from where the chosen path of the one before ended, so the
// memory taken is fixed whatever the length.
class AdpcmSearchEncoder {
public:
    static constexpr std::size_t kSpan = 32 * 1024;
    static constexpr int kDefaultSurvivors = 6;
    static constexpr int kMaxSurvivors = 64;

    explicit AdpcmSearchEncoder(int survivors = kDefaultSurvivors);

    // Codes one per byte; `decoded` (may be null) receives the samples the
    // decoder will produce from them. Returns the summed squared error of
    // those samples against `samples`.
    uint64_t encode(const int16_t* samples, std::size_t count, uint8_t* codes, int16_t* decoded,
                    AdpcmState& state);
    // Packed as AdpcmEncodePacked: two codes a byte, the earlier one high.
    void encodePacked(const int16_t* samples, std::size_t count, uint8_t* packed, AdpcmState& state);

private:
    struct Step {
        int16_t predicted;
        uint8_t parent;
        uint8_t code;
    };
    uint64_t searchSpan(const int16_t* samples, std::size_t count, uint8_t* codes, int16_t* decoded,
                        AdpcmState& state);

    int survivors_;
    std::vector<Step> trail_;  // span x survivors: how each survivor got there
    std::vector<uint8_t> codes_;
};

}  // namespace voice
