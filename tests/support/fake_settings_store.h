#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "interfaces/settings_store.h"

namespace tarnwick {

// An in-memory store that can be told to fail at the n-th key it is asked for.
class FakeSettingsStore : public SettingsStore {
public:
    using Key = std::tuple<std::string, std::string, std::string>; // application, section, key

    std::optional<std::string> read(const std::string& application, const std::string& section,
                                    const std::string& key, const std::string& defaultValue) override;
    SettingsReadProblem readProblem() const override { return problem; }
    bool write(const std::string& application, const std::string& section, const std::string& key,
               const std::string& text) override;

    // 1-based: the n-th read (or write) from now on fails; 0 never.
    void failReadAt(int n) { failReadAt_ = n; reads_ = 0; }
    void failWriteAt(int n) { failWriteAt_ = n; writes_ = 0; }

    void set(const std::string& key, const std::string& text) { values[{"Tarnwick", "Startup", key}] = text; }
    const std::string* get(const std::string& key) const;

    std::map<Key, std::string> values;
    SettingsReadProblem problem; // what a failed read reports
    std::vector<std::string> readKeys;  // in the order asked
    std::vector<std::string> writtenKeys;

private:
    int failReadAt_ = 0, reads_ = 0;
    int failWriteAt_ = 0, writes_ = 0;
};

} // namespace tarnwick
