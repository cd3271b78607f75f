#include "qt/dbus_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QString>
#include <QVariantMap>
#include <string>

#include "qt/session_bus.h"

namespace tarnwick {

namespace {

// The program's icon and desktop entry, as installed.
const QString kAppId = QStringLiteral("io.github.tarnwick.Tarnwick");

} // namespace

DBusNotifier::DBusNotifier() {
    // The connection is made now, at start, where a bus that does not answer has
    // already been ruled out, rather than at the first failed export: a click or a
    // tick must never wait for the bus.
    if (SessionBusAnnounced())
        QDBusConnection::sessionBus();
}

void DBusNotifier::notify(const std::string& summary, const std::string& body, Urgency urgency) {
    if (!SessionBusAnnounced())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(urgency)));
    hints.insert(QStringLiteral("desktop-entry"), kAppId);
    call << QStringLiteral("Tarnwick")          // app_name
         << uint(0)                              // replaces_id
         << kAppId                               // app_icon
         << QString::fromStdString(summary)
         << QString::fromStdString(body)
         << QStringList()                        // actions
         << hints
         << int(-1);                             // expire_timeout: the server's default
    // No reply is awaited: a missing or hung notification service must never
    // hold up a click or a tick.
    bus.asyncCall(call);
}

} // namespace tarnwick
