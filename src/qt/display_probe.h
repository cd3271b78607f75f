#pragma once

#include <functional>
#include <string>

namespace tarnwick {

// Where Qt would put our windows, found by really reaching a display rather than
// trusting the mere presence of DISPLAY or WAYLAND_DISPLAY: under cron, after a
// logout or over ssh those often name a display that is gone, and Qt aborts when
// it cannot connect.
struct DisplayChoice {
    enum class Kind {
        Visible,   // a person can see and answer our windows
        Invisible, // a platform that draws nowhere (offscreen, minimal): nobody sees a box
        None,      // nothing could be reached
    };
    Kind kind = Kind::None;
    std::string platform; // the Qt platform to start with; empty for None
};

// What the probe needs to know about the machine. Swappable so that the choice
// can be tested without displays.
struct DisplayProbes {
    std::function<const char*(const char*)> environment;
    std::function<bool(const std::string& display)> x11Reachable;
    std::function<bool(const std::string& socketPath)> waylandReachable;
    std::function<bool()> waylandPluginInstalled;
};

// The real probes: an X connection with its authorisation handshake, a round trip
// to the Wayland compositor; each in a child process with a time limit, so that a
// display behind a dead network link or a compositor that never answers cannot
// hang us.
DisplayProbes SystemDisplayProbes();

// Follows QT_QPA_PLATFORM (a ';'-separated list, tried in order) when set;
// otherwise Wayland (for a Wayland session) and then X11.
DisplayChoice ChooseDisplay(const DisplayProbes& probes);

} // namespace tarnwick
