#pragma once

#include <deque>
#include <string>

#include "interfaces/clock.h"
#include "interfaces/date_format.h"

namespace tarnwick {

// Time stands still where the test puts it; queued readings come first, one per call.
class FakeClock : public Clock {
public:
    LocalDateTime now() override;

    // 2026-12-12 was a Saturday; the day of the month moves the weekday along.
    void set(int hour, int minute, int second = 0, int day = 12);
    void queue(const LocalDateTime& reading) { queued_.push_back(reading); }

    LocalDateTime current;

private:
    std::deque<LocalDateTime> queued_;
};

LocalDateTime At(int hour, int minute, int second = 0, int day = 12);

// Weekday names of the C locale, an ISO-like long date and the time separator
// a test sets.
class FakeDateFormat : public DateFormat {
public:
    std::string abbreviatedWeekday(const LocalDateTime& date) override;
    std::string longDate(const LocalDateTime& date) override;
    std::string timeSeparator() override { return separator; }

    std::string separator = ":";
};

} // namespace tarnwick
