/*
 * Runs the start-up checks before the main window is shown, in a fixed order: another instance, a
 * refused start, unreadable settings, then an empty backup folder. Each failure shows an
 * exclamation notice titled with the window's caption and ends the process with kExitFailed.
 * Otherwise it fills the time fields, and for "/A" it runs the export once and ends the process
 * with the status that end_ gives, or with one that follows from whether the export started.
 */
#include "core/startup.h"

#include "core/text.h"

namespace tarnwick {

// Every notice takes its title from AppTitle, so it must be set before the first notice.
void Startup::notice(const char* text, Icon icon) {
    MessageBoxRequest request;
    request.text = text;
    request.icon = icon;
    request.title = backup_.AppTitle;
    box_.show(request);
}

bool Startup::Form_Load(StartupWindow& window) {
    backup_.AppTitle = window.caption();

    if (process_.previousInstanceRunning()) {
        notice("すでに起動されています。", Icon::Exclamation);
        process_.endProcess(kExitFailed);
        return false;
    }
    if (std::optional<std::string> refusal = process_.refusedStart()) {
        notice(refusal->c_str(), Icon::Exclamation);
        process_.endProcess(kExitFailed);
        return false;
    }
    if (backup_.LoadSettings() == 1) {
        // Which file and why, before the one fixed message that says only that.
        if (std::string why = backup_.WhyLoadFailed(); !why.empty())
            notice(why.c_str(), Icon::Exclamation);
        notice("レジストリ情報の取得に失敗しました。", Icon::Exclamation);
        process_.endProcess(kExitFailed);
        return false;
    }
    // A value made only of blanks counts as unset here.
    if (TrimBlanks(backup_.Settings.FilePath).empty()) {
        notice("Oracleﾊﾞｯｸｱｯﾌﾟ環境を設定します。", Icon::Information);
        // Without anyone to fill in the settings there is nothing to back up to.
        if (!window.showOptionsModal()) {
            process_.endProcess(kExitFailed);
            return false;
        }
    }

    window.optWeek_Click();
    const SettingsRecord& settings = backup_.Settings;
    // A blank value shows "00"; any other value is kept as stored, untrimmed.
    window.setHourText(TrimBlanks(settings.GetTimeHH).empty() ? "00" : settings.GetTimeHH);
    window.setMinuteText(TrimBlanks(settings.GetTimeMM).empty() ? "00" : settings.GetTimeMM);
    backup_.RunLatch = 0;
    backup_.AutoRun = 0;

    // Only exactly "/A" after trimming runs unattended; "/a" or "/A x" opens the window instead.
    if (TrimBlanks(process_.commandLine()) == "/A") {
        backup_.AutoRun = 1;
        // Both flags are 1 only while the export runs and are reset before the process ends.
        backup_.RunLatch = 1;
        bool started = window.cmdGetFile_Click();
        backup_.RunLatch = 0;
        backup_.AutoRun = 0;
        // Without end_, a started run ends with kExitOk and an unstarted one with kExitFailed.
        process_.endProcess(end_ ? end_->exitStatus(started) : started ? kExitOk : kExitFailed);
        return false;
    }
    return true;
}

} // namespace tarnwick
