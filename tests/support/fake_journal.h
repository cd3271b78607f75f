#pragma once

#include <string>
#include <vector>

#include "interfaces/journal.h"

namespace tarnwick {

// Keeps every entry instead of sending it to the system log.
class FakeJournal : public Journal {
public:
    void write(const JournalEntry& entry) override { entries.push_back(entry); }

    // The entries as the system log would receive them.
    std::vector<std::string> lines() const;

    std::vector<JournalEntry> entries;
};

} // namespace tarnwick
