#pragma once

namespace tarnwick {

// Whether a session bus is there to be asked at all. Without one the D-Bus
// library would try to start a bus of its own (X11 autolaunch), which a backup
// tool has no business doing.
bool SessionBusAnnounced();

// Whether the session bus answers a new connection's greeting within a few
// seconds; asked in a child process, so a bus that accepts and never answers
// (a frozen session, an address imported into a user manager from a session that
// is gone) cannot hold us up.
bool SessionBusAnswers();

// Called once, before the QApplication: when no session bus is announced or the
// one announced does not answer, every use of the session bus in this process
// fails at once from here on, Qt's own included (its accessibility bridge asks
// the bus synchronously while the first window is built). The environment our
// exports and batch files inherit stays as it was.
void KeepOffASessionBusThatDoesNotAnswer();

} // namespace tarnwick
