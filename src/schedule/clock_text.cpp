#include "schedule/clock_text.h"

#include <cstdio>

namespace tarnwick {

std::string ClockText(Clock& clock, DateFormat& dates) {
    LocalDateTime date = clock.now();
    LocalDateTime time = clock.now();
    char hms[16];
    std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return dates.longDate(date) + "  " + hms;
}

} // namespace tarnwick
