/*
 * Clock implementation whose one method, now(), returns a LocalDateTime.
 */
#pragma once

#include "platform/clock.h"

namespace tarnwick {

class SystemClock : public Clock {
public:
    LocalDateTime now() override;
};

} // namespace tarnwick
