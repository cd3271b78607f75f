// Whether the program may use the session bus: one that is there and answers,
// yes; one that is missing, or accepts and never answers, is not touched at all.
#include "qt/session_bus.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "support/private_session_bus.h"
#include "support/scoped_env.h"
#include "support/silent_socket.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

TEST(SessionBusAnnounced, OnlyWhenAnAddressOrTheUserBusSocketIsThere) {
    TempDir runtime;
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());
    EXPECT_FALSE(SessionBusAnnounced());
    std::ofstream(runtime.path() / "bus");
    EXPECT_TRUE(SessionBusAnnounced());
    {
        ScopedEnv noRuntimeDir("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_FALSE(SessionBusAnnounced());
        ScopedEnv someAddress("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        EXPECT_TRUE(SessionBusAnnounced());
    }
}

TEST(SessionBusAnswers, OnlyABusThatAnswersWithinItsTimeLimit) {
    TempDir runtime;
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());
    {
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (runtime.path() / "nobody").string());
        EXPECT_FALSE(SessionBusAnswers());
    }
    SilentSocket frozen((runtime.path() / "frozen-bus").string());
    ASSERT_TRUE(frozen.listening());
    {
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + frozen.path());
        EXPECT_FALSE(SessionBusAnswers()) << "a bus that accepts and never answers";
    }
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address.toStdString());
    EXPECT_TRUE(SessionBusAnswers());
}

// Whether `check` comes back true within ten seconds, run in a child so that a
// hang fails the test instead of stopping the suite.
bool trueWithinTenSeconds(const std::function<bool()>& check) {
    pid_t child = fork();
    if (child == 0)
        _exit(check() ? 0 : 1);
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        usleep(20000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

TEST(KeepOffASessionBusThatDoesNotAnswer, LaterUsesFailAtOnceAndChildrenKeepTheAddress) {
    TempDir runtime;
    SilentSocket frozen((runtime.path() / "frozen-bus").string());
    ASSERT_TRUE(frozen.listening());
    const std::string address = "unix:path=" + frozen.path();
    ScopedEnv busAddress("DBUS_SESSION_BUS_ADDRESS", address);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());

    ASSERT_TRUE(trueWithinTenSeconds([] {
        KeepOffASessionBusThatDoesNotAnswer();
        // What Qt's accessibility bridge and our notifier do later on.
        return !QDBusConnection::sessionBus().isConnected() && !QDBusConnection::sessionBus().isConnected();
    }));
    ASSERT_TRUE(trueWithinTenSeconds([&] {
        KeepOffASessionBusThatDoesNotAnswer();
        const char* inherited = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        return inherited && inherited == address;
    })) << "exports and batch files see the environment they were given";
}

} // namespace
} // namespace tarnwick
