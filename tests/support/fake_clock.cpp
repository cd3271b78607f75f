/*
 * Builds December 2026 readings with a computed weekday and formats them in the C locale.
 * FakeClock::now hands out queued readings before the set one.
 */
#include "support/fake_clock.h"

#include <cstdio>

namespace tarnwick {

LocalDateTime At(int hour, int minute, int second, int day) {
    // December 2026: the 12th is a Saturday.
    int weekday = ((day - 12) % 7 + 7 + 6) % 7;
    return {2026, 12, day, hour, minute, second, weekday};
}

LocalDateTime FakeClock::now() {
    // Queued readings are used once each, then current repeats.
    if (!queued_.empty()) {
        LocalDateTime next = queued_.front();
        queued_.pop_front();
        return next;
    }
    return current;
}

void FakeClock::set(int hour, int minute, int second, int day) {
    current = At(hour, minute, second, day);
}

std::string FakeDateFormat::abbreviatedWeekday(const LocalDateTime& date) {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return names[date.weekday];
}

std::string FakeDateFormat::longDate(const LocalDateTime& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

} // namespace tarnwick
