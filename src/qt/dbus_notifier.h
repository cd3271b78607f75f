#pragma once

#include "interfaces/notifier.h"

namespace tarnwick {

// Desktop notifications through the freedesktop notification service on the
// session bus (org.freedesktop.Notifications.Notify). The call is sent without
// waiting for a reply. With no session bus, or nobody serving notifications, the
// message is simply not shown.
class DBusNotifier : public Notifier {
public:
    void notify(const std::string& summary, const std::string& body, Urgency urgency) override;
};

// Whether a session bus is there to be asked at all. Without one the D-Bus
// library would try to start a bus of its own (X11 autolaunch), which a backup
// tool has no business doing.
bool SessionBusAnnounced();

} // namespace tarnwick
