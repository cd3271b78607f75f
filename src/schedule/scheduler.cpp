#include "schedule/scheduler.h"

#include <cstdio>

#include "core/error_report.h"
#include "schedule/scheduled_command.h"

namespace tarnwick {

std::string HourMinuteText(const LocalDateTime& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d", time.hour, time.minute);
    return text;
}

void Scheduler::Timer1_Timer(const std::string& hour, const std::string& minute, ScheduleMode mode) {
    // Compared as text: a one-digit hour such as "7" never matches "0700".
    if (HourMinuteText(clock_.now()) != hour + minute) {
        backup_.RunLatch = 0;
        return;
    }
    if (backup_.RunLatch == 1)
        return;

    ExportCommand command = ScheduledExportCommand(backup_.Settings, mode, clock_, dates_);

    Trigger trigger = mode == ScheduleMode::Week ? Trigger::WeekRotation : Trigger::Daily;
    ExportStarter::Outcome outcome =
        starter_.start(command, backup_.Settings.BatFilePath, trigger, backup_.Settings.AfterBackup);
    // Once the export runs, this minute is done even if the batch file failed:
    // a retry would start a second export writing the same files.
    if (outcome.exportStarted)
        backup_.RunLatch = 1;
    if (outcome.error)
        ShowErrorReport(box_, backup_.AppTitle, *outcome.error, kTimer1Report);
}

} // namespace tarnwick
