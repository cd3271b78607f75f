#pragma once

#include <string>

#include "core/modBackup.h"
#include "interfaces/message_box.h"
#include "interfaces/process_facts.h"

namespace tarnwick {

// What start-up needs of the main window. Abstract so start-up can run, and be
// tested, with or without a real window.
class StartupWindow {
public:
    virtual ~StartupWindow() = default;
    virtual std::string caption() = 0;
    // Shows the options window modally; false when there is nobody to show it to.
    virtual bool showOptionsModal() = 0;
    virtual void optWeek_Click() = 0;
    virtual void setHourText(const std::string& text) = 0;
    virtual void setMinuteText(const std::string& text) = 0;
    // The Run button's export; true when the export and the batch file, if
    // any, were started.
    virtual bool cmdGetFile_Click() = 0;
};

// Exit statuses of the paths that end the program during start-up.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;

// How the unattended run ends once it has started what it could: plain "/A"
// ends at once, "--wait /A" when its export and batch file have ended.
class UnattendedEnd {
public:
    virtual ~UnattendedEnd() = default;
    // The exit status; `started`: the export, and the batch file if one is set,
    // were started.
    virtual int exitStatus(bool started) = 0;
};

class Startup {
public:
    // Without `end`, the unattended run ends as soon as it has started the export.
    Startup(modBackup& backup, MessageBox& box, ProcessFacts& process, UnattendedEnd* end = nullptr)
        : backup_(backup), box_(box), process_(process), end_(end) {}

    // Runs before the main window is shown. Returns true when the window is to be
    // shown; otherwise the process has been ended.
    bool Form_Load(StartupWindow& window);

private:
    void notice(const char* text, Icon icon);

    modBackup& backup_;
    MessageBox& box_;
    ProcessFacts& process_;
    UnattendedEnd* end_;
};

} // namespace tarnwick
