#include "qt/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "posix/child_probe.h"

namespace tarnwick {
namespace {

// A connect() to a display whose host has gone away can block for minutes, and a
// compositor that has been stopped accepts and never answers.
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

} // namespace

DisplayProbes SystemDisplayProbes() {
    DisplayProbes probes;
    probes.environment = [](const char* name) { return std::getenv(name); };
    probes.x11Reachable = [](const std::string& display) {
        return AnswersInChild(
            [&] {
                xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
                bool ok = connection && xcb_connection_has_error(connection) == 0;
                xcb_disconnect(connection);
                return ok;
            },
            kProbeTimeLimit);
    };
    probes.waylandReachable = [](const std::string& socketPath) {
        return AnswersInChild(
            [&] {
                sockaddr_un address{};
                if (socketPath.size() >= sizeof address.sun_path)
                    return false;
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
                int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                    return false;
                // A connection alone proves nothing: a stopped or frozen compositor
                // still accepts, and Qt would then wait for its first answer for
                // ever. One round trip (a sync request and its "done") shows that
                // somebody serves the socket. Our own socket rather than
                // wl_display_connect(): that would take an inherited WAYLAND_SOCKET
                // instead, which belongs to Qt.
                wl_display* display = wl_display_connect_to_fd(fd);
                if (!display)
                    return false;
                bool answered = wl_display_roundtrip(display) >= 0;
                wl_display_disconnect(display);
                return answered;
            },
            kProbeTimeLimit);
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
