#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tarnwick {

// Why the store could not be read: the file, the 1-based line (0 when the
// trouble is not on one line) and the reason, for the person who mends it.
struct SettingsReadProblem {
    std::string file;
    std::size_t line = 0;
    std::string reason;
};

// Abstract so settings can be tested without touching the user's files.
// The real implementation is IniSettingsStore.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored text, or `defaultValue` when the key does not exist; nullopt when
    // the store cannot be read.
    virtual std::optional<std::string> read(const std::string& application, const std::string& section,
                                            const std::string& key, const std::string& defaultValue) = 0;

    // After a failed read: what was wrong, and where.
    virtual SettingsReadProblem readProblem() const = 0;

    // False when the text could not be stored.
    virtual bool write(const std::string& application, const std::string& section, const std::string& key,
                       const std::string& text) = 0;
};

} // namespace tarnwick
