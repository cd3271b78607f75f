#pragma once

#include "interfaces/journal.h"

namespace tarnwick {

// The system log through syslog(3), under the identifier "tarnwick"; journald
// keeps it (journalctl -t tarnwick). Without a syslog daemon the lines are
// dropped and nothing else changes: no message on standard error, no console.
class SyslogJournal : public Journal {
public:
    SyslogJournal();
    ~SyslogJournal() override;
    SyslogJournal(const SyslogJournal&) = delete;
    SyslogJournal& operator=(const SyslogJournal&) = delete;

    void write(const JournalEntry& entry) override;
};

} // namespace tarnwick
