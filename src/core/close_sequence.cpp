/*
 * Ends the program from the main window or from outside. RunCloseSequence asks twice before
 * storing. Both it and EndWithoutAsking go through StoreWindowSettings, which puts the typed hour
 * and minute into the settings and saves them, and then end the process with 0 or 1.
 */
#include "core/close_sequence.h"

#include "core/text.h"

namespace tarnwick {
namespace {

constexpr const char* kSaveFailed = "レジストリ情報の格納に失敗しました。";

bool confirmed(MessageBox& box, const std::string& title, const char* text) {
    MessageBoxRequest question;
    question.text = text;
    question.buttons = Buttons::YesNo;
    question.icon = Icon::Question;
    question.defaultButton = Answer::Yes;
    question.title = title;
    // Any answer other than No counts as consent, and Yes is the default button.
    return box.show(question) != Answer::No;
}

} // namespace

bool RunCloseSequence(modBackup& backup, MessageBox& box, ProcessFacts& process, const std::string& hourText,
                      const std::string& minuteText) {
    if (!confirmed(box, backup.AppTitle, "ﾊﾞｯｸｱｯﾌﾟを終了します。\r\nよろしいですか？"))
        return true;
    if (!confirmed(box, backup.AppTitle, "本当にいいですね？"))
        return true;

    int status = 0;
    // A failed store is reported in a box, and the process still ends, with status 1.
    if (StoreWindowSettings(backup, hourText, minuteText) == 1) {
        MessageBoxRequest failed;
        failed.text = kSaveFailed;
        failed.icon = Icon::Exclamation;
        failed.title = backup.AppTitle;
        box.show(failed);
        status = 1;
    }
    process.endProcess(status);
    return false;
}

std::uint8_t StoreWindowSettings(modBackup& backup, const std::string& hourText, const std::string& minuteText) {
    // Both typed texts replace the stored time before SaveSettings writes everything.
    backup.Settings.GetTimeHH = TrimBlanks(hourText);
    backup.Settings.GetTimeMM = TrimBlanks(minuteText);
    return backup.SaveSettings();
}

void EndWithoutAsking(modBackup& backup, ProcessFacts& process, const std::string& hourText,
                      const std::string& minuteText, MessageBox* standardError) {
    if (StoreWindowSettings(backup, hourText, minuteText) == 0) {
        process.endProcess(0);
        return;
    }
    // Without a box, the failure shows only in the exit status.
    if (standardError) {
        MessageBoxRequest failed;
        failed.text = kSaveFailed;
        failed.icon = Icon::Exclamation;
        failed.title = backup.AppTitle;
        standardError->show(failed);
    }
    process.endProcess(1);
}

} // namespace tarnwick
