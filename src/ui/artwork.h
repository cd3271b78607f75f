#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarnwick {

// Our own drawings, compiled into the program.
QIcon ApplicationIcon();
QPixmap MainPicture();   // 59 x 81, the main window's schedule frame
QPixmap OptionPicture(); // the options window's connection frame
QPixmap AboutPicture();  // 102 x 177, the about window

} // namespace tarnwick
