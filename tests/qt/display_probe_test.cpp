/*
 * Tests ChooseDisplay against imagined machines, each made of environment variables, the X
 * displays and Wayland sockets that answer, and whether Qt's Wayland plug-in is present. It then
 * tests the real system probes against Xvfb, a silent socket and a tiny forked compositor.
 * choose() turns a Machine into DisplayProbes lambdas that only look things up in the Machine, so
 * the decision logic runs without any display at all. The cases require a display to be reached
 * before it is chosen: names that nothing serves give None, offscreen and minimal give Invisible,
 * and the rest give Visible with the platform string to use.
 */
#include "qt/display_probe.h"

#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/virtual_x.h"

#include <map>
#include <set>
#include <string>

namespace tarnwick {
namespace {

using Kind = DisplayChoice::Kind;

// Each field backs one probe. waylandPlugin defaults to true, so only a case that sets it false
// exercises the fallback to X.
struct Machine {
    std::map<std::string, std::string> environment;
    // Keyed by DISPLAY values exactly as they appear in the environment, such as ":0".
    std::set<std::string> liveX11;     // displays that answer
    // Keyed by full socket paths, not by WAYLAND_DISPLAY names.
    std::set<std::string> liveWayland; // compositor sockets that accept
    bool waylandPlugin = true;
};

DisplayChoice choose(const Machine& machine) {
    DisplayProbes probes;
    // Like getenv, this returns nullptr for an unset name. The pointer points into machine's map
    // and stays valid while machine lives.
    probes.environment = [&](const char* name) -> const char* {
        auto it = machine.environment.find(name);
        return it == machine.environment.end() ? nullptr : it->second.c_str();
    };
    probes.x11Reachable = [&](const std::string& display) { return machine.liveX11.count(display) > 0; };
    // The cases show which path is asked for: XDG_RUNTIME_DIR joined with WAYLAND_DISPLAY, e.g.
    // "/run/user/1000" + "wayland-0" gives "/run/user/1000/wayland-0"; WAYLAND_DISPLAY itself when
    // it is absolute; or "wayland-0" in the runtime folder when only XDG_SESSION_TYPE is wayland.
    probes.waylandReachable = [&](const std::string& path) { return machine.liveWayland.count(path) > 0; };
    probes.waylandPluginInstalled = [&] { return machine.waylandPlugin; };
    return ChooseDisplay(probes);
}

// platform is the exact string expected in the choice, empty whenever kind is None.
struct Case {
    const char* name;
    Machine machine;
    Kind kind;
    const char* platform;
};

class ChooseDisplayTest : public testing::TestWithParam<Case> {};

TEST_P(ChooseDisplayTest, ReachesBeforeItTrusts) {
    const Case& c = GetParam();
    DisplayChoice choice = choose(c.machine);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.platform, c.platform);
}

// Worked example: "wayland;xcb" with no Wayland socket at all and ":0" answering skips wayland and
// yields xcb. "xcb;offscreen" with the stale ":91" falls through to an Invisible offscreen.
// "xcb:nograb" keeps its arguments in the result, and linuxfb needs no probe and is passed on as
// Visible.
const Case kCases[] = {
    {"nothing named", {}, Kind::None, ""},
    {"stale X display after logout", {.environment = {{"DISPLAY", ":91"}}}, Kind::None, ""},
    {"live X display", {.environment = {{"DISPLAY", ":0"}}, .liveX11 = {":0"}}, Kind::Visible, "xcb"},
    {"Wayland name without a compositor, X behind it",
     {.environment = {{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"DISPLAY", ":0"}},
      .liveX11 = {":0"}},
     Kind::Visible, "xcb"},
    {"Wayland name without a compositor",
     {.environment = {{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}}, Kind::None, ""},
    {"live Wayland session",
     {.environment = {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"DISPLAY", ":0"}},
      .liveX11 = {":0"},
      .liveWayland = {"/run/user/1000/wayland-0"}},
     Kind::Visible, "wayland"},
    {"live Wayland without Qt's plug-in falls back to X",
     {.environment = {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"DISPLAY", ":0"}},
      .liveX11 = {":0"},
      .liveWayland = {"/run/user/1000/wayland-0"},
      .waylandPlugin = false},
     Kind::Visible, "xcb"},
    {"Wayland session with the default socket",
     {.environment = {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}},
      .liveWayland = {"/run/user/1000/wayland-0"}},
     Kind::Visible, "wayland"},
    {"Wayland socket named by an absolute path",
     {.environment = {{"WAYLAND_DISPLAY", "/tmp/w.sock"}}, .liveWayland = {"/tmp/w.sock"}}, Kind::Visible, "wayland"},
    {"offscreen shows nothing to a person",
     {.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":0"}}, .liveX11 = {":0"}}, Kind::Invisible,
     "offscreen"},
    {"minimal shows nothing to a person", {.environment = {{"QT_QPA_PLATFORM", "minimal"}}}, Kind::Invisible,
     "minimal"},
    {"forced X platform with a stale display", {.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":91"}}},
     Kind::None, ""},
    {"fallback list: first reachable wins",
     {.environment = {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, .liveX11 = {":0"}}, Kind::Visible,
     "xcb"},
    {"fallback list ending offscreen",
     {.environment = {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", ":91"}}}, Kind::Invisible, "offscreen"},
    {"plug-in arguments are kept",
     {.environment = {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":0"}}, .liveX11 = {":0"}}, Kind::Visible,
     "xcb:nograb"},
    {"a screen of its own is left to Qt", {.environment = {{"QT_QPA_PLATFORM", "linuxfb"}}}, Kind::Visible,
     "linuxfb"},
};

INSTANTIATE_TEST_SUITE_P(Machines, ChooseDisplayTest, testing::ValuesIn(kCases), CaseName());

} // namespace
} // namespace tarnwick

// The real probes against a real X server and a display nobody serves, and
// against Wayland sockets that do and do not answer.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "support/silent_socket.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Just enough of a compositor for a round trip: it answers each wl_display.sync
// with the callback's "done" and frees the callback's id; every other request
// is read and left unanswered. Serves in a child process until destroyed.
class RoundTripCompositor {
public:
    // The socket is bound and listening before the fork, so a client can connect as soon as the
    // constructor returns. If any setup step fails, pid_ stays -1 and serving() reports false.
    explicit RoundTripCompositor(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed address keeps the last byte of sun_path a terminator, so a path that is too
        // long is cut short rather than left unterminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0)
            return;
        // The child never returns from serve(). The parent closes only its own copy of the
        // listener; the child keeps listening on its copy.
        pid_ = ::fork();
        if (pid_ == 0)
            serve(listener);
        ::close(listener);
    }
    // SIGKILL stops the endless serve loop, and waitpid reaps the child so that no zombie remains.
    ~RoundTripCompositor() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RoundTripCompositor(const RoundTripCompositor&) = delete;
    RoundTripCompositor& operator=(const RoundTripCompositor&) = delete;
    bool serving() const { return pid_ > 0; }

private:
    [[noreturn]] static void serve(int listener) {
        while (true) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                ::_exit(1);
            // A message: sender object, then opcode (low 16 bits) and size in
            // bytes (high 16 bits), then the arguments.
            std::uint32_t message[64];
            // Reads one whole 8-byte header at a time. EOF or an error ends this client, and the
            // compositor goes back to accept the next one.
            while (::recv(client, message, 8, MSG_WAITALL) == 8) {
                std::uint32_t size = message[1] >> 16, opcode = message[1] & 0xffff;
                // A size below the header or above the 256-byte buffer ends the client rather than
                // overrunning message.
                if (size < 8 || size > sizeof message ||
                    ::recv(client, message + 2, size - 8, MSG_WAITALL) != ssize_t(size - 8))
                    break;
                const std::uint32_t kDisplay = 1, kSync = 0, kDone = 0, kDeleteId = 1;
                if (message[0] == kDisplay && opcode == kSync) {
                    std::uint32_t callback = message[2];
                    // Two events of 12 bytes each (an 8-byte header plus one argument): "done"
                    // sent from the callback object, then "delete_id" sent from the display
                    // object, naming the callback.
                    const std::uint32_t answer[] = {callback, (12u << 16) | kDone, 1,
                                                    kDisplay, (12u << 16) | kDeleteId, callback};
                    // MSG_NOSIGNAL keeps a client that has already hung up from killing the child
                    // with SIGPIPE; a short send ends that client.
                    if (::send(client, answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer))
                        break;
                }
            }
            ::close(client);
        }
    }

    pid_t pid_ = -1;
};

TEST(SystemDisplayProbes, ReachAnXServerOnlyWhenOneAnswers) {
    DisplayProbes probes = SystemDisplayProbes();
    // Display ":4711" is assumed to have no server, and the ".invalid" domain never resolves, so
    // neither may count as reachable.
    EXPECT_FALSE(probes.x11Reachable(":4711"));
    EXPECT_FALSE(probes.x11Reachable("no-such-host.invalid:0"));
    EXPECT_FALSE(probes.waylandReachable("/nonexistent/wayland-0"));

    VirtualX x;
    // An empty display name means Xvfb failed to start, and the positive check would be
    // meaningless.
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    EXPECT_TRUE(probes.x11Reachable(x.display())) << x.display();
}

TEST(SystemDisplayProbes, ReachAWaylandCompositorOnlyWhenItAnswers) {
    TempDir runtime;
    DisplayProbes probes = SystemDisplayProbes();
    // Stopped or frozen: the socket accepts, and Qt would wait for its first answer
    // for ever. The probe gives up after its few seconds.
    SilentSocket frozen((runtime.path() / "wayland-frozen").string());
    ASSERT_TRUE(frozen.listening());
    // SilentSocket accepts connections but never replies, so this can only pass if the probe has a
    // time limit.
    EXPECT_FALSE(probes.waylandReachable(frozen.path()));

    const std::string live = (runtime.path() / "wayland-0").string();
    RoundTripCompositor compositor(live);
    // The compositor is forked before the probe runs, so the probe's sync round trip gets its
    // answer.
    ASSERT_TRUE(compositor.serving());
    EXPECT_TRUE(probes.waylandReachable(live));
}

} // namespace
} // namespace tarnwick
