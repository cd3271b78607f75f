#pragma once

namespace tarnwick {

// A moment of local time, as the user's wall clock shows it.
struct LocalDateTime {
    int year = 2000;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 6; // 0 = Sunday ... 6 = Saturday

    bool operator==(const LocalDateTime&) const = default;
};

// Abstract so the scheduler and the clock can be tested at any time of day.
// The real implementation is SystemClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() = 0;
};

} // namespace tarnwick
