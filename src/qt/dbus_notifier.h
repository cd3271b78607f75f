#pragma once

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

} // namespace tarnwick
