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

// The store both ends share: the backup time typed in the window goes into the
// settings, trimmed, and all eight settings are written. 0 on success, 1 when
// the store failed.
std::uint8_t StoreWindowSettings(modBackup& backup, const std::string& hourText, const std::string& minuteText);

// Ended from outside (a signal, the end of the desktop session): there is
// nobody to ask and nobody to click a box, so the settings are stored as the
// close sequence stores them and the process ends, with 1 when they could not
// be; that failure goes to `standardError` when given.
void EndWithoutAsking(modBackup& backup, ProcessFacts& process, const std::string& hourText,
                      const std::string& minuteText, MessageBox* standardError = nullptr);

} // namespace tarnwick
