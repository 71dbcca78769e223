#pragma once
// The noise gate: in every run of quiet samples the first `delay` pass and
// the rest of the run becomes exact silence, so the ADPCM encoder sees zeros.
#include <cstdint>

namespace converter {

class NoiseGate {
public:
    NoiseGate(int32_t threshold, int32_t delay) : threshold_(threshold), delay_(delay) {}

    int16_t apply(int16_t s) {
        // 64-bit so that any threshold the user types, INT32_MIN included,
        // can be negated.
        const bool quiet = -int64_t(threshold_) < s && s < int64_t(threshold_);
        quietRun_ = quiet ? quietRun_ + 1 : 0;
        return quietRun_ > delay_ ? int16_t(0) : s;
    }

private:
    int64_t threshold_;
    int64_t delay_;
    int64_t quietRun_ = 0;
};

}  // namespace converter
