#include "ui/windows.h"

#include "ui/frmMain.h"
#include "ui/frmOption.h"
#include "ui/frmVersion.h"

namespace tarnwick {

// Each dialog belongs to the main window, so that the window manager keeps it
// above that window and out of the task bar's list, even at the first run, when
// the main window is not shown yet.
void ConnectDialogs(frmMain& main, DialogServices services) {
    main.showOptions = [services, &main] { frmOption::ShowModal(services, &main); };
    main.showVersion = [&main] {
        frmVersion about(&main);
        about.exec();
    };
}

} // namespace tarnwick
