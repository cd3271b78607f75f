#pragma once

#include <string>

#include "interfaces/clock.h"
#include "interfaces/date_format.h"

namespace tarnwick {

// The status bar's clock: the long date, two blanks, HH:MM:SS with the locale's
// time separator. The date is read before the time, so at midnight it may lag
// one tick behind.
std::string ClockText(Clock& clock, DateFormat& dates);

} // namespace tarnwick
