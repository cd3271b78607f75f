#pragma once

#include <QProcess>
#include <QString>

namespace tarnwick {

// A session bus of the test's own (dbus-daemon), stopped with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (daemon.waitForStarted() && daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        daemon.kill();
        daemon.waitForFinished();
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    QProcess daemon;
    QString address; // empty when the daemon did not start
};

} // namespace tarnwick
