#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// Abstract so settings can be tested without touching the user's files.
// The real implementation is IniSettingsStore.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored text, or `defaultValue` when the key does not exist; nullopt when
    // the store cannot be read.
    virtual std::optional<std::string> read(const std::string& application, const std::string& section,
                                            const std::string& key, const std::string& defaultValue) = 0;

    // After a failed read: what was wrong, naming the file (empty when the store
    // has nothing to add to the failure itself).
    virtual std::string whyUnreadable() const { return {}; }

    // False when the text could not be stored.
    virtual bool write(const std::string& application, const std::string& section, const std::string& key,
                       const std::string& text) = 0;
};

} // namespace tarnwick
