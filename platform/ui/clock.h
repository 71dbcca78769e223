#pragma once
// Today's date on the user's calendar, for names the programs suggest (the
// folder voices are taken out into). Tests fix the date.
namespace platform {

struct LocalDate {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDate today() = 0;
};

// The system clock in the local time zone.
class SystemClock : public Clock {
public:
    LocalDate today() override;
};

}  // namespace platform
