#pragma once

#include <string>

#include "core/export_run.h"
#include "core/startup.h"
#include "interfaces/message_box.h"

namespace tarnwick {

// Stands in for the main window when "/A" runs with no display (from cron): it
// keeps the time fields as text, has no options window to offer and runs the
// same export as the Run button.
class UnattendedWindow : public StartupWindow {
public:
    // `box` is where the run's other messages go too.
    UnattendedWindow(ExportRun& run, MessageBox& box, std::string settingsFile)
        : run_(run), box_(box), settingsFile_(std::move(settingsFile)) {}

    std::string caption() override { return "Tarnwick"; }
    // Nobody can fill in the options window; say which file to write instead.
    bool showOptionsModal() override {
        MessageBoxRequest note;
        note.text = "設定ファイル " + settingsFile_ + " の [Startup] に FilePath=バックアップ先フォルダ を書いてください。";
        note.icon = Icon::Information;
        note.title = caption();
        box_.show(note);
        return false;
    }
    void optWeek_Click() override {}
    void setHourText(const std::string& text) override { hour = text; }
    void setMinuteText(const std::string& text) override { minute = text; }
    bool cmdGetFile_Click() override { return run_.cmdGetFile_Click(); }

    std::string hour, minute;

private:
    ExportRun& run_;
    MessageBox& box_;
    std::string settingsFile_;
};

} // namespace tarnwick
