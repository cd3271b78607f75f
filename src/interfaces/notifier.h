#pragma once

#include <string>

namespace tarnwick {

// A message on the user's desktop that does not wait for anyone: it tells how a
// backup ended while the program goes on. Abstract so that tests can see what
// would be shown; the real implementation is DBusNotifier.
class Notifier {
public:
    enum class Urgency { Low, Normal, Critical };

    virtual ~Notifier() = default;
    // Never blocks and never fails: without a desktop to show it, nothing happens.
    virtual void notify(const std::string& summary, const std::string& body, Urgency urgency) = 0;
};

} // namespace tarnwick
