#pragma once
// Test double: a clock that always shows the same day.
#include "platform/ui/clock.h"

namespace platform::testing {

class FixedClock : public Clock {
public:
    explicit FixedClock(LocalDate date = {2024, 5, 17}) : date_(date) {}
    LocalDate today() override { return date_; }

private:
    LocalDate date_;
};

}  // namespace platform::testing
