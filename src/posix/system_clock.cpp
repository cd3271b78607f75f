/*
 * Converts an instant to local calendar fields with the reentrant localtime_r, moving tm's year up
 * from 1900 and its month up from zero.
 */
#include "posix/system_clock.h"

namespace tarnwick {

LocalDateTime LocalDateTimeAt(std::time_t instant) {
    std::tm tm{};
    localtime_r(&instant, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

LocalDateTime SystemClock::now() {
    return LocalDateTimeAt(std::time(nullptr));
}

} // namespace tarnwick
