#include "ui/windows.h"

#include "ui/frmMain.h"

namespace tarnwick {

void ConnectDialogs(frmMain& main, modBackup& backup, MessageBox& box) {
    (void)main;
    (void)backup;
    (void)box;
}

} // namespace tarnwick
