#pragma once

#include "core/modBackup.h"
#include "platform/message_box.h"

namespace tarnwick {

class frmMain;

// Lets the main window's menus open the options and about windows.
void ConnectDialogs(frmMain& main, modBackup& backup, MessageBox& box);

} // namespace tarnwick
