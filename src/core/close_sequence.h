#pragma once

#include <string>

#include "core/modBackup.h"
#include "interfaces/message_box.h"
#include "interfaces/process_facts.h"

namespace tarnwick {

// Closing the main window, by whatever route: asks twice, stores the backup time
// typed in the window with everything else, and ends the program. Returns true
// when the user said No and the window must stay open. When it does not return
// true, the process has been ended.
bool RunCloseSequence(modBackup& backup, MessageBox& box, ProcessFacts& process, const std::string& hourText,
                      const std::string& minuteText);

} // namespace tarnwick
