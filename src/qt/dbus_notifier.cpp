#include "qt/dbus_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QString>
#include <QVariantMap>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "qt/session_bus.h"

namespace tarnwick {

namespace {

// The program's icon and desktop entry, as installed.
const QString kAppId = QStringLiteral("io.github.tarnwick.Tarnwick");

QDBusMessage notifyCall(const std::string& summary, const std::string& body, Notifier::Urgency urgency) {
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
    return call;
}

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
    QDBusMessage call = notifyCall(summary, body, urgency);
    // No reply is awaited: a missing or hung notification service must never
    // hold up a click or a tick.
    bus.asyncCall(call);
}

void SettledDBusNotifier::notify(const std::string& summary, const std::string& body, Urgency urgency) {
    if (!SessionBusAnnounced())
        return;
    struct Delivery {
        std::mutex mutex;
        std::condition_variable settled;
        bool done = false;
    };
    auto delivery = std::make_shared<Delivery>();
    QDBusMessage call = notifyCall(summary, body, urgency);
    int limitMs = int(limit_.count());
    // Connecting to the bus blocks too, so the thread does all of it.
    try {
        std::thread([delivery, call, limitMs] {
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (bus.isConnected())
                bus.call(call, QDBus::Block, limitMs);
            std::lock_guard<std::mutex> lock(delivery->mutex);
            delivery->done = true;
            delivery->settled.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return; // no thread to be had: the notification is not worth the backup's end
    }
    std::unique_lock<std::mutex> lock(delivery->mutex);
    delivery->settled.wait_for(lock, limit_, [&] { return delivery->done; });
}

} // namespace tarnwick
