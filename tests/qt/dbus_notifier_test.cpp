// The desktop notification as the notification service receives it, on a private
// session bus that the test starts, with a stand-in service of its own.
#include "qt/dbus_notifier.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QVariantMap>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "support/private_session_bus.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Answers Notify the way a notification daemon does and keeps what it was sent.
class StandInNotificationService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        received << message;
        connection.send(message.createReply(QVariant::fromValue(uint(received.size()))));
        return true;
    }
    QList<QDBusMessage> received;
};

bool waitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST(DBusNotifier, SendsOneNotifyCallWithTheProgramsNameIconAndUrgency) {
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());

    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "stand-in");
    StandInNotificationService standIn;
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/Notifications", &standIn));

    DBusNotifier notifier;
    notifier.notify("バックアップに失敗しました", "Exp80_scott_土.dmp: 終了コード 1 (Export terminated unsuccessfully)",
                    Notifier::Urgency::Critical);
    ASSERT_TRUE(waitFor([&] { return !standIn.received.isEmpty(); })) << "the service never heard of it";

    const QDBusMessage& call = standIn.received.first();
    EXPECT_EQ(call.interface(), "org.freedesktop.Notifications");
    EXPECT_EQ(call.member(), "Notify");
    EXPECT_EQ(call.signature(), "susssasa{sv}i");
    const QList<QVariant> args = call.arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Tarnwick");
    EXPECT_EQ(args[1].toUInt(), 0u);
    EXPECT_EQ(args[2].toString(), "io.github.tarnwick.Tarnwick");
    EXPECT_EQ(args[3].toString(), QString::fromUtf8("バックアップに失敗しました"));
    EXPECT_EQ(args[4].toString(), QString::fromUtf8("Exp80_scott_土.dmp: 終了コード 1 (Export terminated unsuccessfully)"));
    EXPECT_TRUE(args[5].toStringList().isEmpty());
    QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
    EXPECT_EQ(hints.value("urgency").toUInt(), 2u);
    EXPECT_EQ(hints.value("urgency").typeId(), QMetaType::UChar);
    EXPECT_EQ(hints.value("desktop-entry").toString(), "io.github.tarnwick.Tarnwick");
    EXPECT_EQ(args[7].toInt(), -1);

    notifier.notify("バックアップは警告付きで終了しました", "x", Notifier::Urgency::Low);
    ASSERT_TRUE(waitFor([&] { return standIn.received.size() == 2; }));
    EXPECT_EQ(qdbus_cast<QVariantMap>(standIn.received[1].arguments()[6]).value("urgency").toUInt(), 0u);

    service.unregisterService("org.freedesktop.Notifications");
    // Nobody serves notifications any more: the call goes nowhere, quietly.
    notifier.notify("バックアップに失敗しました", "y", Notifier::Urgency::Critical);
    QCoreApplication::processEvents();
    EXPECT_EQ(standIn.received.size(), 2);
}

TEST(SettledDBusNotifier, DeliversTheNotificationBeforeItReturns) {
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "stand-in");
    StandInNotificationService standIn;
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/Notifications", &standIn));

    SettledDBusNotifier notifier(std::chrono::milliseconds(500));
    notifier.notify("バックアップに失敗しました", "Exp80_scott.dmp: シグナル 9 で終了", Notifier::Urgency::Critical);
    // The stand-in answers on this thread's event loop, so it hears of the call
    // only now; the call itself left before notify() returned.
    ASSERT_TRUE(waitFor([&] { return !standIn.received.isEmpty(); }));
    EXPECT_EQ(standIn.received.first().arguments().value(3).toString(), QString::fromUtf8("バックアップに失敗しました"));
}

TEST(SettledDBusNotifier, ABusThatNeverAnswersCostsOnlyTheTimeLimit) {
    TempDir folder;
    // Takes connections into its backlog and never says a word.
    int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string socketPath = (folder.path() / "bus").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath).c_str());

    ::alarm(20); // a notifier that hangs fails the test instead of holding up the suite
    SettledDBusNotifier notifier(std::chrono::milliseconds(300));
    notifier.notify("バックアップに失敗しました", "x", Notifier::Urgency::Critical);
    notifier.notify("バックアップに失敗しました", "y", Notifier::Urgency::Critical);
    ::alarm(0);
    SUCCEED();
    // The thread that still waits on the bus is the process's to end, as the
    // program ends with _exit; Qt would wait for it on an orderly way out.
    std::fflush(nullptr);
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(DBusNotifier, ABusThatStopsAnsweringHoldsUpNothing) {
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    DBusNotifier notifier; // made at start, while the bus answers
    // The session freezes while the window runs for days.
    ASSERT_EQ(::kill(pid_t(bus.daemon.processId()), SIGSTOP), 0);
    // A notification that waits for the bus kills this test within seconds
    // instead of stopping the suite.
    ::alarm(10);
    for (int i = 0; i < 3; ++i)
        notifier.notify("バックアップに失敗しました", "Exp80_scott.dmp: 終了コード 1", Notifier::Urgency::Critical);
    QCoreApplication::processEvents();
    ::alarm(0);
    ::kill(pid_t(bus.daemon.processId()), SIGCONT);
}

} // namespace
} // namespace tarnwick
