#pragma once

#include "core/modBackup.h"
#include "platform/message_box.h"
#include "platform/volumes.h"

namespace tarnwick {

// What the dialogs need of the rest of the program.
struct DialogServices {
    modBackup& backup; // Settings and AppTitle, the title of every box
    MessageBox& box;
    Volumes& volumes;
};

} // namespace tarnwick
