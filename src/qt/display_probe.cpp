#include "qt/display_probe.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnwick {
namespace {

constexpr auto kProbeTimeLimit = std::chrono::seconds(5);

std::vector<std::string> platformList(std::string_view value) {
    std::vector<std::string> names;
    while (!value.empty()) {
        std::size_t end = value.find(';');
        std::string_view entry = value.substr(0, end);
        if (!entry.empty())
            names.emplace_back(entry);
        if (end == std::string_view::npos)
            break;
        value.remove_prefix(end + 1);
    }
    return names;
}

// "xcb:foo=bar" names the plug-in "xcb" with arguments.
std::string pluginName(const std::string& entry) {
    return entry.substr(0, entry.find(':'));
}

std::string variable(const DisplayProbes& probes, const char* name) {
    const char* value = probes.environment(name);
    return value ? value : "";
}

bool x11(const DisplayProbes& probes) {
    std::string display = variable(probes, "DISPLAY");
    return !display.empty() && probes.x11Reachable(display);
}

bool wayland(const DisplayProbes& probes) {
    std::string name = variable(probes, "WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    if (name.front() != '/') {
        std::string runtime = variable(probes, "XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        name = runtime + "/" + name;
    }
    return probes.waylandPluginInstalled() && probes.waylandReachable(name);
}

// Runs `probe` in a child and gives it a few seconds: a connect() to a display
// whose host has gone away can block for minutes, and a broken display library
// must not take us down.
bool probeInChild(const std::function<bool()>& probe) {
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(probe() ? 0 : 1);
    auto deadline = std::chrono::steady_clock::now() + kProbeTimeLimit;
    int status = 0;
    while (true) {
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        ::poll(nullptr, 0, 20);
    }
}

} // namespace

DisplayProbes SystemDisplayProbes() {
    DisplayProbes probes;
    probes.environment = [](const char* name) { return std::getenv(name); };
    probes.x11Reachable = [](const std::string& display) {
        return probeInChild([&] {
            xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
            bool ok = connection && xcb_connection_has_error(connection) == 0;
            xcb_disconnect(connection);
            return ok;
        });
    };
    probes.waylandReachable = [](const std::string& socketPath) {
        return probeInChild([&] {
            sockaddr_un address{};
            if (socketPath.size() >= sizeof address.sun_path)
                return false;
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            return fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        });
    };
    probes.waylandPluginInstalled = [] {
        QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/");
        return QFileInfo::exists(plugins + QStringLiteral("libqwayland-generic.so"));
    };
    return probes;
}

DisplayChoice ChooseDisplay(const DisplayProbes& probes) {
    std::string requested = variable(probes, "QT_QPA_PLATFORM");
    if (!requested.empty()) {
        for (const std::string& entry : platformList(requested)) {
            std::string name = pluginName(entry);
            if (name == "offscreen" || name == "minimal" || name == "minimalegl")
                return {DisplayChoice::Kind::Invisible, entry};
            if (name == "xcb") {
                if (x11(probes))
                    return {DisplayChoice::Kind::Visible, entry};
            } else if (name.rfind("wayland", 0) == 0) {
                if (wayland(probes))
                    return {DisplayChoice::Kind::Visible, entry};
            } else {
                // A screen of its own (eglfs, linuxfb, vnc): nothing to probe, Qt decides.
                return {DisplayChoice::Kind::Visible, entry};
            }
        }
        return {};
    }
    bool waylandSession = variable(probes, "XDG_SESSION_TYPE") == "wayland" ||
                          !variable(probes, "WAYLAND_DISPLAY").empty();
    if (waylandSession && wayland(probes))
        return {DisplayChoice::Kind::Visible, "wayland"};
    if (x11(probes))
        return {DisplayChoice::Kind::Visible, "xcb"};
    return {};
}

} // namespace tarnwick
