/*
 * Measures loudness with libebur128 over mono float samples at the voice rate and turns it into a
 * gain. The meter feeds each block in 0.1 s hops, keeps the loudest finite momentary loudness seen
 * after each hop, and copies the first 0.4 s aside. loudness() prefers the integrated value and
 * falls back to the loudest momentary one. A clip shorter than 0.4 s is measured on a fresh state,
 * fed the copied head over and over.
 */
#include "converter/core/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "voice/voice_file.h"

namespace converter {
namespace {

constexpr std::size_t kRate = std::size_t(voice::kVoiceSampleRate);
// One gating block, 0.4 s.
constexpr std::size_t kWindow = kRate * 4 / 10;
// The momentary loudness is looked at every 0.1 s.
constexpr std::size_t kHop = kRate / 10;
// A short clip repeated to this length: the window then always holds it
// whole, several times over.
constexpr std::size_t kLoopedLength = kRate * 3;
constexpr double kNoLoudness = -std::numeric_limits<double>::infinity();

}  // namespace

// One measuring state of libebur128, destroyed with it.
struct LoudnessMeter::State {
    // A null state from ebur128_init becomes bad_alloc, so a meter never exists without one.
    explicit State(int mode) : s(ebur128_init(1, kRate, mode)) {
        if (!s) throw std::bad_alloc();
    }
    ~State() { ebur128_destroy(&s); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ebur128_state* s;
};

LoudnessMeter::LoudnessMeter()
    : state_(std::make_unique<State>(EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_TRUE_PEAK)),
      loudestMomentary_(kNoLoudness) {
    head_.reserve(kWindow);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::AddTo(State& state, std::span<const float> samples, double& loudest) {
    while (!samples.empty()) {
        // Hops of at most 0.1 s let the momentary loudness be sampled each time the window moves;
        // failures and -inf are not counted.
        const std::size_t n = std::min(samples.size(), kHop);
        ebur128_add_frames_float(state.s, samples.data(), n);
        double momentary = kNoLoudness;
        if (ebur128_loudness_momentary(state.s, &momentary) == EBUR128_SUCCESS && std::isfinite(momentary))
            loudest = std::max(loudest, momentary);
        samples = samples.subspan(n);
    }
}

void LoudnessMeter::add(std::span<const float> samples) {
    if (head_.size() < kWindow) {
        // Only what is still missing from 0.4 s is copied, so head_ never grows past kWindow.
        const std::size_t n = std::min(samples.size(), kWindow - head_.size());
        head_.insert(head_.end(), samples.begin(), samples.begin() + std::ptrdiff_t(n));
    }
    count_ += samples.size();
    AddTo(*state_, samples, loudestMomentary_);
}

double LoudnessMeter::loudness() {
    if (count_ >= kWindow) {
        double integrated = kNoLoudness;
        if (ebur128_loudness_global(state_->s, &integrated) == EBUR128_SUCCESS && std::isfinite(integrated))
            return integrated;
        return loudestMomentary_;
    }
    if (count_ == 0) return kNoLoudness;
    // Shorter than the window: its momentary loudness would count silence
    // around it. Repeated, the window holds nothing but the clip.
    State looped(EBUR128_MODE_M);
    double loudest = kNoLoudness;
    // Example: a 0.1 s clip is fed 30 times, 3 s in all, so every 0.4 s window holds the clip
    // alone.
    for (std::size_t fed = 0; fed < kLoopedLength; fed += head_.size()) AddTo(looped, head_, loudest);
    return loudest;
}

double LoudnessMeter::truePeak() const {
    double truePeak = 0;
    double samplePeak = 0;
    ebur128_true_peak(state_->s, 0, &truePeak);
    ebur128_sample_peak(state_->s, 0, &samplePeak);
    // The larger of the two is returned, so the peak is never below the highest sample.
    return std::max(truePeak, samplePeak);
}

LoudnessGain GainToLoudness(double loudness, double truePeak, double target, double ceiling) {
    LoudnessGain result;
    if (!std::isfinite(loudness) || !(truePeak > 0)) return result;
    double db = target - loudness;
    const double headroom = ceiling - 20.0 * std::log10(truePeak);
    // Example: target -16, loudness -24 and true peak 0.5 (about -6.02 dBTP) give db 8 and
    // headroom 5.02; db is capped at 5.02, shortBy is 2.98 and the gain is about 1.78.
    if (db > headroom) {
        result.shortBy = db - headroom;
        db = headroom;
    }
    result.gain = std::pow(10.0, db / 20.0);
    return result;
}

std::string LoudnessShortMessage(double shortBy) {
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", shortBy);
    std::string n(number);
    // The decimal point becomes a comma, so a shortBy of 2.98 reads "3,0".
    std::replace(n.begin(), n.end(), '.', ',');
    return "Громкость ниже цели на " + n + " дБ";
}

}  // namespace converter
