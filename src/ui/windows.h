#pragma once

#include "ui/dialog_services.h"

namespace tarnwick {

class frmMain;

// Lets the main window's menus open the options and about windows, each created
// afresh for every opening.
void ConnectDialogs(frmMain& main, DialogServices services);

} // namespace tarnwick
