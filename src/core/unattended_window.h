#pragma once

#include "core/export_run.h"
#include "core/startup.h"

namespace tarnwick {

// Stands in for the main window when "/A" runs with no display (from cron): it
// keeps the time fields as text, has no options window to offer and runs the
// same export as the Run button.
class UnattendedWindow : public StartupWindow {
public:
    explicit UnattendedWindow(ExportRun& run) : run_(run) {}

    std::string caption() override { return "Tarnwick"; }
    bool showOptionsModal() override { return false; }
    void optWeek_Click() override {}
    void setHourText(const std::string& text) override { hour = text; }
    void setMinuteText(const std::string& text) override { minute = text; }
    bool cmdGetFile_Click() override { return run_.cmdGetFile_Click(); }

    std::string hour, minute;

private:
    ExportRun& run_;
};

} // namespace tarnwick
