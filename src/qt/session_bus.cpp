#include "qt/session_bus.h"

#include <unistd.h>

#include <QDBusConnection>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "posix/child_probe.h"

namespace tarnwick {

namespace {

constexpr auto kBusTimeLimit = std::chrono::seconds(3);
constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// No D-Bus transport has this name, so a connection to it fails at once, without
// a single system call.
constexpr const char* kNowhere = "tarnwick-no-answering-bus:";

} // namespace

bool SessionBusAnnounced() {
    const char* address = std::getenv(kAddressVariable);
    if (address && *address)
        return true;
    // systemd's user bus, found by libdbus on its own when the address is unset.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

bool SessionBusAnswers() {
    // Connecting includes the bus's "Hello", so a connection is an answer.
    return AnswersInChild([] { return QDBusConnection::sessionBus().isConnected(); }, kBusTimeLimit);
}

void KeepOffASessionBusThatDoesNotAnswer() {
    if (SessionBusAnnounced() && SessionBusAnswers())
        return;
    std::optional<std::string> address;
    if (const char* value = std::getenv(kAddressVariable))
        address = value;
    ::setenv(kAddressVariable, kNowhere, 1);
    // Qt opens the session bus once per process and keeps the outcome, a failed
    // connection included, as does libdbus with the address it read; so this one
    // failure answers every later use.
    QDBusConnection::sessionBus();
    if (address)
        ::setenv(kAddressVariable, address->c_str(), 1);
    else
        ::unsetenv(kAddressVariable);
}

} // namespace tarnwick
