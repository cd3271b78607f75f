#pragma once

#include <string>

#include "platform/settings_store.h"

namespace tarnwick {

// One INI file per application, one group per section:
// <dir>/<application>/<application>.conf, where <dir> is $XDG_CONFIG_HOME
// (~/.config when unset). The file holds a database password, so it is kept
// readable and writable by its owner only.
class IniSettingsStore : public SettingsStore {
public:
    // `configDir` empty: the user's configuration folder.
    explicit IniSettingsStore(std::string configDir = {});

    std::optional<std::string> read(const std::string& application, const std::string& section,
                                    const std::string& key, const std::string& defaultValue) override;
    bool write(const std::string& application, const std::string& section, const std::string& key,
               const std::string& text) override;

    std::string filePath(const std::string& application) const;

private:
    std::string configDir_;
};

} // namespace tarnwick
