#pragma once

#include <array>

namespace tarnwick {

enum class ScheduleMode { Now, EveryDay, Week };

// What each schedule mode makes of the main window: the Run button only when
// exporting by hand, the time entry and the schedule timer only when scheduled,
// and the selected mode's caption as the only bold one.
struct ModeProperties {
    bool runButtonVisible;
    bool timeEntryEnabled; // frame, both labels, both fields, both spin buttons
    bool timerEnabled;
    std::array<bool, 3> bold; // optNow, optEveyDay, optWeek
};

constexpr ModeProperties PropertiesOf(ScheduleMode mode) {
    switch (mode) {
    case ScheduleMode::Now:
        return {true, false, false, {true, false, false}};
    case ScheduleMode::EveryDay:
        return {false, true, true, {false, true, false}};
    case ScheduleMode::Week:
        break;
    }
    return {false, true, true, {false, false, true}};
}

} // namespace tarnwick
