#pragma once

#include <optional>
#include <string>

#include "core/export_command.h"
#include "core/modBackup.h"
#include "platform/launcher.h"
#include "platform/message_box.h"

namespace tarnwick {

// Starts an export and then the user's batch file, for the Run button and the
// scheduler alike. The export holds its dump file exclusively while it runs, so a
// second export never writes into a dump file that a running one is still writing.
class ExportStarter {
public:
    explicit ExportStarter(Launcher& launcher) : launcher_(launcher) {}

    struct Outcome {
        bool exportStarted = false;
        std::optional<ErrorInfo> error; // set when the export or the batch file failed
    };

    // The launch is made even for an empty command line, so that it fails and is
    // reported. Nothing is launched when the command line or the batch file's path
    // holds a line break or a NUL.
    Outcome start(const ExportCommand& command, const std::string& batFilePath);

private:
    Launcher& launcher_;
};

// The Run button's export: asks first unless the unattended run is under way.
class ExportRun {
public:
    ExportRun(modBackup& backup, MessageBox& box, ExportStarter& starter)
        : backup_(backup), box_(box), starter_(starter) {}

    // True when the export, and the batch file if one is set, were started.
    bool cmdGetFile_Click();

private:
    modBackup& backup_;
    MessageBox& box_;
    ExportStarter& starter_;
};

} // namespace tarnwick
