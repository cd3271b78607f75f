#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/export_command.h"
#include "core/modBackup.h"
#include "platform/launcher.h"
#include "platform/message_box.h"

namespace tarnwick {

// Starts an export and then the user's batch file, for the Run button and the
// scheduler alike. It remembers the exports it started until they end, so that a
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
    std::optional<ErrorInfo> refuseOverlap(const std::string& dumpKey);

    Launcher& launcher_;
    std::map<std::string, ProcessId> running_; // dump file -> export writing it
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
