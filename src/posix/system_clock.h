#pragma once

#include <ctime>

#include "interfaces/clock.h"

namespace tarnwick {

class SystemClock : public Clock {
public:
    LocalDateTime now() override;
};

// The wall-clock reading of an instant in the process's time zone (TZ), the
// one SystemClock gives. Separate so that tests can walk real instants across
// a daylight-saving change.
LocalDateTime LocalDateTimeAt(std::time_t instant);

} // namespace tarnwick
