#pragma once

#include <gtest/gtest.h>

#include "core/modBackup.h"
#include "support/fake_settings_store.h"
#include "support/scripted_message_box.h"

namespace tarnwick {

// The program's state after a normal start on a configured machine: the stored
// defaults, a backup folder and the title of every box.
struct ConfiguredBackup {
    ConfiguredBackup() {
        backup.AppTitle = "Tarnwick";
        EXPECT_EQ(backup.LoadSettings(), 0);
        backup.Settings.FilePath = "/backup";
    }

    FakeSettingsStore store;
    modBackup backup{store};
    ScriptedMessageBox box;
};

} // namespace tarnwick
