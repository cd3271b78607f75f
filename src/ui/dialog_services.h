#pragma once

#include "core/modBackup.h"
#include "interfaces/message_box.h"
#include "interfaces/volumes.h"

namespace tarnwick {

// What the dialogs need of the rest of the program.
struct DialogServices {
    modBackup& backup; // Settings and AppTitle, the title of every box
    MessageBox& box;
    Volumes& volumes;
};

} // namespace tarnwick
