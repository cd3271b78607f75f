#pragma once

#include <chrono>

#include "interfaces/notifier.h"

namespace tarnwick {

// Desktop notifications through the freedesktop notification service on the
// session bus (org.freedesktop.Notifications.Notify). The call is sent without
// waiting for a reply. With no session bus, or nobody serving notifications, the
// message is simply not shown.
class DBusNotifier : public Notifier {
public:
    DBusNotifier();
    void notify(const std::string& summary, const std::string& body, Urgency urgency) override;
};

// For a run that ends as soon as its work is done (the unattended run that
// waits): there is no event loop to send a call later, so each notification is
// sent, and its answer awaited, on a thread of its own, and the caller waits at
// most `limit` for it. A session bus that accepts and never answers costs that
// much and no more; the thread is left to the end of the process.
// Needs a QCoreApplication, as every use of the bus does.
class SettledDBusNotifier : public Notifier {
public:
    explicit SettledDBusNotifier(std::chrono::milliseconds limit) : limit_(limit) {}
    void notify(const std::string& summary, const std::string& body, Urgency urgency) override;

private:
    std::chrono::milliseconds limit_;
};

} // namespace tarnwick
