/*
 * Settings in memory, keyed by application, section and key. read and write log every key and
 * count calls so that the n-th call fails. get only looks under Tarnwick/Startup, where set stores
 * values.
 */
#include "support/fake_settings_store.h"

namespace tarnwick {

std::optional<std::string> FakeSettingsStore::read(const std::string& application, const std::string& section,
                                                   const std::string& key, const std::string& defaultValue) {
    readKeys.push_back(key);
    // The key is logged even when this read fails. With failReadAt_ at 0 the incremented counter
    // never matches, so no read fails.
    if (++reads_ == failReadAt_)
        return std::nullopt;
    auto it = values.find({application, section, key});
    return it == values.end() ? defaultValue : it->second;
}

bool FakeSettingsStore::write(const std::string& application, const std::string& section, const std::string& key,
                              const std::string& text) {
    writtenKeys.push_back(key);
    // A failed write leaves values untouched.
    if (++writes_ == failWriteAt_)
        return false;
    values[{application, section, key}] = text;
    return true;
}

const std::string* FakeSettingsStore::get(const std::string& key) const {
    auto it = values.find({"Tarnwick", "Startup", key});
    return it == values.end() ? nullptr : &it->second;
}

} // namespace tarnwick
