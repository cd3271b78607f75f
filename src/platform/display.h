#pragma once

namespace tarnwick {

// Whether a window could be shown: an X or Wayland display is named, or Qt is
// told which platform plug-in to use (offscreen, for instance).
bool DisplayReachable();

} // namespace tarnwick
