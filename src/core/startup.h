#pragma once

#include <string>

#include "core/modBackup.h"
#include "interfaces/journal.h"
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

// Where start-up tells what it cannot put in its boxes: which file and line of
// the settings stopped it, for the system log and for whoever reads our
// standard error (a terminal, a cron mail).
struct StartupDiagnostics {
    Journal* journal = nullptr;
    MessageBox* standardError = nullptr;
};

class Startup {
public:
    Startup(modBackup& backup, MessageBox& box, ProcessFacts& process, StartupDiagnostics diagnostics = {})
        : backup_(backup), box_(box), process_(process), diagnostics_(diagnostics) {}

    // Runs before the main window is shown. Returns true when the window is to be
    // shown; otherwise the process has been ended.
    bool Form_Load(StartupWindow& window);

private:
    void notice(const char* text, Icon icon);
    void reportUnreadableSettings();

    modBackup& backup_;
    MessageBox& box_;
    ProcessFacts& process_;
    StartupDiagnostics diagnostics_;
};

} // namespace tarnwick
