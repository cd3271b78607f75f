#include "support/fake_journal.h"

namespace tarnwick {

std::vector<std::string> FakeJournal::lines() const {
    std::vector<std::string> out;
    for (const JournalEntry& entry : entries)
        out.push_back(JournalLine(entry));
    return out;
}

} // namespace tarnwick
