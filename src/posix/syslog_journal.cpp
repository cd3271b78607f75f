#include "posix/syslog_journal.h"

#include <syslog.h>
#include "core/journal_line.h"

namespace tarnwick {

namespace {

// openlog() keeps the pointer, not a copy.
constexpr const char* kIdentifier = "tarnwick";

int syslogPriority(JournalPriority priority) {
    switch (priority) {
    case JournalPriority::Info: return LOG_INFO;
    case JournalPriority::Warning: return LOG_WARNING;
    case JournalPriority::Error: return LOG_ERR;
    }
    return LOG_NOTICE;
}

} // namespace

// No LOG_CONS: with no daemon listening, a cron run must not write to the console.
// No LOG_NDELAY: the socket is opened at the first line, so a run that launches
// nothing never touches it.
SyslogJournal::SyslogJournal() { openlog(kIdentifier, LOG_PID, LOG_USER); }

SyslogJournal::~SyslogJournal() { closelog(); }

void SyslogJournal::write(const JournalEntry& entry) {
    syslog(syslogPriority(entry.priority), "%s", JournalLine(entry).c_str());
}

} // namespace tarnwick
