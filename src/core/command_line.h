#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schedule/schedule_mode.h"

namespace tarnwick {

// What the program was asked to do, read from its arguments. The options below
// are taken off wherever they stand; what is left, joined by single blanks, is
// the command line the window and "/A" have always been told apart by.
//   --wait            with "/A": follow the export and the batch file to their end
//   --settings FILE   (or --settings=FILE) another settings file
//   --names daily|week (or --names=…) with "/A": the file names of the timer's
//                     daily or week-rotation mode instead of the Run button's
//   --help, --version
struct CommandLine {
    enum class Action { Window, Unattended, Help, Version, Refused };

    Action action = Action::Window;
    bool wait = false;
    std::string settingsFile; // as given; empty for the default file
    std::optional<ScheduleMode> names; // EveryDay or Week; none: the Run button's names
    std::string rest;         // the arguments that are no option, joined by single blanks
    std::string problem;      // with Refused: what is wrong, in one line
};

CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// What --help prints, and the line --version prints.
std::string UsageText();
inline constexpr const char* kVersionLine = "tarnwick 1.00\n";

// The status of a command line that is refused: nothing was started.
inline constexpr int kExitUsage = 2;

} // namespace tarnwick
