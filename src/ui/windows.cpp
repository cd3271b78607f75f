#include "ui/windows.h"

#include "ui/frmMain.h"
#include "ui/frmOption.h"
#include "ui/frmVersion.h"

namespace tarnwick {

void ConnectDialogs(frmMain& main, DialogServices services) {
    main.showOptions = [services] { frmOption::ShowModal(services); };
    main.showVersion = [] {
        frmVersion about;
        about.exec();
    };
}

} // namespace tarnwick
