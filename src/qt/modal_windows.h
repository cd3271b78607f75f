#pragma once

class QApplication;

namespace tarnwick {

// Some window managers (openbox among them) offer to minimise every window,
// whatever the window asks for. A minimised modal window leaves the program
// blocked with nothing on screen that leads back to it, and keys still go to the
// hidden window. So every modal window of the application is kept out of the
// task bar and pager, and comes back at once when it is minimised anyway.
void KeepModalWindowsOnScreen(QApplication& app);

} // namespace tarnwick
