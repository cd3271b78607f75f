#pragma once

#include <functional>
#include <string>

#include "core/export_run.h"
#include "core/startup.h"

namespace tarnwick {

// Stands in for the main window when "/A" runs with no display (from cron): it
// keeps the time fields as text, has no options window to offer and runs the
// same export as the Run button.
class UnattendedWindow : public StartupWindow {
public:
    // `note` takes a line for the person who reads the run's messages.
    UnattendedWindow(ExportRun& run, std::string settingsFile, std::function<void(const std::string&)> note)
        : run_(run), settingsFile_(std::move(settingsFile)), note_(std::move(note)) {}

    std::string caption() override { return "Tarnwick"; }
    // Nobody can fill in the options window; say which file to write instead.
    bool showOptionsModal() override {
        note_("設定ファイル " + settingsFile_ + " の [Startup] に FilePath=バックアップ先フォルダ を書いてください。");
        return false;
    }
    void optWeek_Click() override {}
    void setHourText(const std::string& text) override { hour = text; }
    void setMinuteText(const std::string& text) override { minute = text; }
    bool cmdGetFile_Click() override { return run_.cmdGetFile_Click(); }

    std::string hour, minute;

private:
    ExportRun& run_;
    std::string settingsFile_;
    std::function<void(const std::string&)> note_;
};

} // namespace tarnwick
