/*
 * Renders each kept entry through JournalLine, in the order it was written.
 */
#include "support/fake_journal.h"
#include "core/journal_line.h"

namespace tarnwick {

std::vector<std::string> FakeJournal::lines() const {
    std::vector<std::string> out;
    for (const JournalEntry& entry : entries)
        out.push_back(JournalLine(entry));
    return out;
}

} // namespace tarnwick
