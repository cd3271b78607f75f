/*
 * Builds the status bar's clock text: the long date from one clock reading, two blanks, then
 * hours, minutes and seconds from a second reading.
 */
#include "schedule/clock_text.h"

#include <cstdio>

namespace tarnwick {

std::string ClockText(Clock& clock, DateFormat& dates) {
    LocalDateTime date = clock.now();
    LocalDateTime time = clock.now();
    const std::string separator = dates.timeSeparator();
    auto twoDigits = [](int value) {
        char text[16];
        // Pads to two digits, so 7 becomes "07".
        std::snprintf(text, sizeof text, "%02d", value);
        return std::string(text);
    };
    return dates.longDate(date) + "  " + twoDigits(time.hour) + separator + twoDigits(time.minute) + separator +
           twoDigits(time.second);
}

} // namespace tarnwick
