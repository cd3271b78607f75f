#pragma once

#include <string>

#include "interfaces/settings_store.h"

namespace tarnwick {

// One file per application, one section per settings section, in the format of
// settings_file.h: <dir>/<application>/<application>.conf. The settings class
// reads and writes it, so concurrent saves are locked and a save replaces the
// file in one step. Values are kept as bytes and come back exactly as stored.
// The file holds a database password, so it is kept readable and writable by its
// owner only.
class IniSettingsStore : public SettingsStore {
public:
    // `configDir` empty: the user's configuration folder (UserConfigFolder()).
    explicit IniSettingsStore(std::string configDir = {});
    // A store kept in the one file given, whatever the application: how one user
    // keeps a settings file per schema. `file` is an absolute path.
    static IniSettingsStore InFile(std::string file);

    // nullopt when the file exists but cannot be read or is corrupt, or when its
    // folder cannot be searched; a file that does not exist gives the defaults.
    std::optional<std::string> read(const std::string& application, const std::string& section,
                                    const std::string& key, const std::string& defaultValue) override;
    // False when the text could not be stored; a corrupt file is never replaced.
    bool write(const std::string& application, const std::string& section, const std::string& key,
               const std::string& text) override;

    std::string filePath(const std::string& application) const;

private:
    std::string configDir_;
    std::string file_; // set: every application's settings live in this file
};

// $XDG_CONFIG_HOME when it is an absolute path (a relative one is ignored, as
// the XDG rules say), otherwise <home>/.config. The home is $HOME when that is an
// absolute path, otherwise the account's home in the password database (cron
// jobs and "env -i" run without HOME), and "/" for an account that has none.
std::string UserConfigFolder();

} // namespace tarnwick
