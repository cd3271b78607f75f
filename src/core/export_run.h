#pragma once

#include <optional>
#include <string>

#include "core/export_command.h"
#include "core/launch_follower.h"
#include "core/launch_journal.h"
#include "core/modBackup.h"
#include "interfaces/journal.h"
#include "interfaces/launcher.h"
#include "interfaces/message_box.h"
#include "interfaces/clock.h"
#include "interfaces/date_format.h"
#include "schedule/schedule_mode.h"
#include "interfaces/settings_store.h"

namespace tarnwick {

// Starts an export and then the user's batch file, for the Run button and the
// scheduler alike. The export holds its dump file exclusively while it runs, so a
// second export never writes into a dump file that a running one is still writing.
// Every launch, started, refused or failed, leaves a line in the journal. Every
// export, whatever started it, goes through here, so its password always travels
// the same way: in its parameter file, or on its command line with a journal line.
// A followed export's steps run while its dump's lock is held, just before the start.
class ExportStarter {
public:
    // With a follower, the processes stay our children and each one's end is
    // reported; without one (the unattended run, which ends at once) they are
    // handed to the system.
    // `exportWarning`: what every export started here is warned of (NlsLangWarning
    // of the environment it inherits); empty for nothing.
    ExportStarter(Launcher& launcher, Journal& journal, LaunchFollower* follower = nullptr,
                  std::string exportWarning = {})
        : launcher_(launcher), journal_(journal), follower_(follower), exportWarning_(std::move(exportWarning)) {}

    struct Outcome {
        bool exportStarted = false;
        std::optional<ErrorInfo> error; // set when the export or the batch file failed
    };

    // Followed runs then compress their dumps as the settings file says; a value
    // the program does not know refuses the run before anything starts.
    void readsCompressionFrom(SettingsStore& settings) { settings_ = &settings; }

    // Nothing is launched when the version entry selects no release (the command
    // line is empty), or when the command line or the batch file's path holds a
    // line break or a NUL; the error says which.
    // `afterBackup`: the program to run once a followed export has ended (trimmed
    // first; empty for none). Without a follower it is not run, and the journal
    // says so.
    Outcome start(const ExportCommand& command, const std::string& batFilePath, Trigger trigger,
                  const std::string& afterBackup = {});

private:
    // Launches one program and writes its line; the password is kept out of the
    // line. A started program's subject gets the program file that was found.
    LaunchResult launchAndRecord(LaunchRequest request, LaunchSubject& subject, const std::string& password);

    Launcher& launcher_;
    Journal& journal_;
    LaunchFollower* follower_;
    std::string exportWarning_;
    SettingsStore* settings_ = nullptr;
};

// A file named relative to the working folder, which the export utility writes
// its log into, as an absolute path.
std::string InWorkingFolder(const std::string& file);

// The file names of one of the timer's modes for the unattended run
// ("--names daily|week"), with what that mode's names are made of.
struct UnattendedNames {
    ScheduleMode mode;
    Clock& clock;
    DateFormat& dates;
};
// A batch file as its failures name it: as written, and where it was looked for
// (its absolute path, or PATH for a bare name).
std::string BatchFileNamed(const std::string& batch);

// The Run button's export: asks first unless the unattended run is under way.
class ExportRun {
public:
    // With `names`, the unattended run writes the files the timer writes in that
    // mode instead of the Run button's; the button itself keeps its own.
    ExportRun(modBackup& backup, MessageBox& box, ExportStarter& starter,
              std::optional<UnattendedNames> names = std::nullopt)
        : backup_(backup), box_(box), starter_(starter), names_(names) {}

    // True when the export, and the batch file if one is set, were started.
    bool cmdGetFile_Click();

private:
    modBackup& backup_;
    MessageBox& box_;
    ExportStarter& starter_;
    std::optional<UnattendedNames> names_;
};

} // namespace tarnwick
