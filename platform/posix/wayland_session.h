#pragma once

namespace platform {

// Under Wayland a window may neither place itself nor move itself from its
// own drag code, and both skinned windows do both; through XWayland they can.
enum class WindowSystemRoad {
    kToolkitDefault,  // plain X11, or no display at all
    kXWayland,        // a Wayland session that also offers an X server
    kWaylandOnly,     // placing and dragging will do nothing
};

// display and waylandDisplay are the DISPLAY and WAYLAND_DISPLAY variables,
// null when unset.
WindowSystemRoad windowSystemRoad(const char* display, const char* waylandDisplay);

}  // namespace platform
