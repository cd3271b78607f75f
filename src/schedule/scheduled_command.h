#pragma once

#include "core/export_command.h"
#include "core/modBackup.h"
#include "interfaces/clock.h"
#include "interfaces/date_format.h"
#include "schedule/schedule_mode.h"

namespace tarnwick {

// The command line the timer starts in a schedule mode: the daily names, or the
// week rotation's with the weekday stamp of the current local date. Empty for the
// immediate mode, which schedules nothing. "--names" builds through here too, so
// an unattended run writes exactly the files the window's timer would.
ExportCommand ScheduledExportCommand(const SettingsRecord& settings, ScheduleMode mode, Clock& clock,
                                     DateFormat& dates);

} // namespace tarnwick
