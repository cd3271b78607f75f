#pragma once

#include <string>

#include "core/export_run.h"
#include "core/modBackup.h"
#include "interfaces/clock.h"
#include "interfaces/date_format.h"
#include "interfaces/message_box.h"
#include "schedule/schedule_mode.h"

namespace tarnwick {

// Starts the export by itself once in the backup minute of every day.
class Scheduler {
public:
    Scheduler(modBackup& backup, MessageBox& box, ExportStarter& starter, Clock& clock, DateFormat& dates)
        : backup_(backup), box_(box), starter_(starter), clock_(clock), dates_(dates) {}

    // One tick of the 30-second timer. `hour` and `minute` are the time fields'
    // texts as they stand; `mode` is the selected option.
    void Timer1_Timer(const std::string& hour, const std::string& minute, ScheduleMode mode);

private:
    modBackup& backup_;
    MessageBox& box_;
    ExportStarter& starter_;
    Clock& clock_;
    DateFormat& dates_;
};

// "HHMM" of a time: 14:05:40 gives "1405".
std::string HourMinuteText(const LocalDateTime& time);

} // namespace tarnwick
