#pragma once

#include <map>
#include <optional>
#include <string>

#include "interfaces/journal.h"
#include "interfaces/settings_store.h"

namespace tarnwick {

// One file per application, one section per settings section, in the format of
// settings_file.h: <dir>/<application>/<application>.conf. The settings class
// reads and writes it, so concurrent saves are locked and a save replaces the
// file in one step. Values are kept as bytes and come back exactly as stored.
// The file holds a database password, so it is kept readable and writable by its
// owner only.
//
// The file also says which batch file runs as us, so it is trusted only when
// nobody else can change it (file_trust.h); a file that others may read is
// narrowed to owner-only when it is loaded, with a line in the journal.
class IniSettingsStore : public SettingsStore {
public:
    // `configDir` empty: the user's configuration folder (UserConfigFolder()).
    explicit IniSettingsStore(std::string configDir = {}, Journal* journal = nullptr);
    // A store kept in the one file given, whatever the application: how one user
    // keeps a settings file per schema. `file` is an absolute path.
    static IniSettingsStore InFile(std::string file, Journal* journal = nullptr);

    // nullopt when the file exists but cannot be read, is corrupt, larger than
    // kMaxFileBytes or not to be trusted, or when its folder cannot be searched;
    // a file that does not exist gives the defaults. The file is read and parsed
    // once for all the keys of a load, and again only when it has changed.
    std::optional<std::string> read(const std::string& application, const std::string& section,
                                    const std::string& key, const std::string& defaultValue) override;
    std::string whyUnreadable() const override { return whyUnreadable_; }
    // False when the text could not be stored; a corrupt file is never replaced.
    bool write(const std::string& application, const std::string& section, const std::string& key,
               const std::string& text) override;

    std::string filePath(const std::string& application) const;

    // A settings file is a few hundred bytes; a larger one is not ours.
    static constexpr long long kMaxFileBytes = 1024 * 1024;

private:
    // Which version of the file the parsed entries are of.
    struct Identity {
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0, changed = 0;
        bool operator==(const Identity&) const = default;
    };
    using Entries = std::map<std::string, std::string>;
    std::optional<Entries> load(const std::string& file);
    std::optional<Entries> fail(std::string why);

    std::string configDir_;
    Journal* journal_;
    std::string whyUnreadable_;
    std::string cachedFile_;
    Identity cachedIdentity_;
    std::optional<Entries> cachedEntries_;
    std::string file_; // set: every application's settings live in this file
};

// $XDG_CONFIG_HOME when it is an absolute path (a relative one is ignored, as
// the XDG rules say), otherwise <home>/.config. The home is $HOME when that is an
// absolute path, otherwise the account's home in the password database (cron
// jobs and "env -i" run without HOME), and "/" for an account that has none.
std::string UserConfigFolder();

} // namespace tarnwick
