#include "qt/display_probe.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

#include <map>
#include <set>
#include <string>

namespace tarnwick {
namespace {

using Kind = DisplayChoice::Kind;

struct Machine {
    std::map<std::string, std::string> environment;
    std::set<std::string> liveX11;     // displays that answer
    std::set<std::string> liveWayland; // compositor sockets that accept
    bool waylandPlugin = true;
};

DisplayChoice choose(const Machine& machine) {
    DisplayProbes probes;
    probes.environment = [&](const char* name) -> const char* {
        auto it = machine.environment.find(name);
        return it == machine.environment.end() ? nullptr : it->second.c_str();
    };
    probes.x11Reachable = [&](const std::string& display) { return machine.liveX11.count(display) > 0; };
    probes.waylandReachable = [&](const std::string& path) { return machine.liveWayland.count(path) > 0; };
    probes.waylandPluginInstalled = [&] { return machine.waylandPlugin; };
    return ChooseDisplay(probes);
}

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

// The real probes against a real X server and a display nobody serves.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {
namespace {

class VirtualX {
public:
    VirtualX() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string xvfb = "Xvfb";
        std::string displayFd = "-displayfd", three = "3", noTcp = "-nolisten", tcp = "tcp";
        char* argv[] = {xvfb.data(), displayFd.data(), three.data(), noTcp.data(), tcp.data(), nullptr};
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its number and a line feed once it accepts clients.
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~VirtualX() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(SystemDisplayProbes, ReachAnXServerOnlyWhenOneAnswers) {
    DisplayProbes probes = SystemDisplayProbes();
    EXPECT_FALSE(probes.x11Reachable(":4711"));
    EXPECT_FALSE(probes.x11Reachable("no-such-host.invalid:0"));
    EXPECT_FALSE(probes.waylandReachable("/nonexistent/wayland-0"));

    VirtualX x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    EXPECT_TRUE(probes.x11Reachable(x.display())) << x.display();
}

} // namespace
} // namespace tarnwick
