#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

// How much a journal line matters, ranked as the system log ranks it.
enum class JournalPriority { Info, Warning, Error };

// One line of the journal: what happened ("export started") and its facts, in the
// order they are written.
struct JournalEntry {
    JournalPriority priority = JournalPriority::Info;
    std::string event;
    std::vector<std::pair<std::string, std::string>> fields;

    // The value of a field, empty when the entry has none of that name.
    std::string field(const std::string& name) const {
        for (const auto& [key, value] : fields) {
            if (key == name)
                return value;
        }
        return {};
    }
};

// Abstract so that tests can read what the program tells the system log.
// The real implementation is SyslogJournal.
class Journal {
public:
    virtual ~Journal() = default;
    // Never fails and never blocks the caller for long: a journal that cannot be
    // written is silently skipped.
    virtual void write(const JournalEntry& entry) = 0;
};

} // namespace tarnwick
