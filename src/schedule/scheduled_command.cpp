/*
 * Picks the export command for a schedule mode; the week rotation also gets the abbreviated
 * weekday of the clock's current time.
 */
#include "schedule/scheduled_command.h"

namespace tarnwick {

ExportCommand ScheduledExportCommand(const SettingsRecord& settings, ScheduleMode mode, Clock& clock,
                                     DateFormat& dates) {
    // Stays default-constructed for any other mode.
    ExportCommand command;
    if (mode == ScheduleMode::EveryDay)
        command = DailyExportCommand(settings);
    if (mode == ScheduleMode::Week)
        command = WeekExportCommand(settings, dates.abbreviatedWeekday(clock.now()));
    return command;
}

} // namespace tarnwick
