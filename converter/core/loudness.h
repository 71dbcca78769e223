#pragma once
// One loudness for a whole set of voices: each recording measured by EBU
// R128 integrated loudness and scaled to the target, as far as its true
// peak allows.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace converter {

// The targets the user may ask for, LUFS.
constexpr double kMinLoudnessTarget = -30.0;
constexpr double kMaxLoudnessTarget = -6.0;
constexpr double kDefaultLoudnessTarget = -16.0;
// No voice goes above this true peak, dBTP.
constexpr double kTruePeakCeiling = -1.0;
// ADPCM's decoded sound overshoots the recording's peaks by a fraction of a
// decibel; its samples aim this much lower so that the voice stays below
// the ceiling as the device plays it.
constexpr double kAdpcmPeakMargin = 0.8;

// Measures mono samples at the voice's rate (full scale 1.0), fed block by
// block; its memory does not grow with the recording.
class LoudnessMeter {
public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(std::span<const float> samples);
    // After the last block: the integrated loudness, LUFS. A clip shorter
    // than the 0.4 s of one gating block (or one quiet enough that no block
    // passes the gate) has none: it gets the loudest momentary loudness of
    // its content instead, a short clip repeated to fill the window. -inf
    // only for digital silence.
    double loudness();
    // The largest true peak (oversampled), full scale 1.0.
    double truePeak() const;

private:
    struct State;
    static void AddTo(State& state, std::span<const float> samples, double& loudestMomentary);

    std::unique_ptr<State> state_;
    std::vector<float> head_;  // the first 0.4 s, for a clip no longer than that
    std::size_t count_ = 0;
    double loudestMomentary_;
};

struct LoudnessGain {
    double gain = 1.0;     // the factor for the samples
    double shortBy = 0.0;  // dB the peak ceiling kept the voice below the target
};

// The gain from `loudness` (LUFS) to `target`, limited so that `truePeak`
// (full scale 1.0) ends at most at `ceiling` (dBTP). Silence (no finite
// loudness or no peak) keeps gain 1.
LoudnessGain GainToLoudness(double loudness, double truePeak, double target,
                            double ceiling = kTruePeakCeiling);

// "Громкость ниже цели на N дБ", N with one decimal.
std::string LoudnessShortMessage(double shortBy);

}  // namespace converter
