/*
 * Tells from the environment whether a window can be shown and what the session limits. An empty
 * variable counts as unset in hasDisplay, and displayLimitNote returns null when there is nothing
 * to report.
 */
#include <cstdlib>

#include "platform/display.h"
#include "platform/posix/wayland_session.h"

namespace platform {

namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

bool hasDisplay() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

const char* displayLimitNote() {
    if (windowSystemRoad(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")) ==
        WindowSystemRoad::kWaylandOnly) {
        return "No XWayland in this Wayland session: the window cannot be placed or dragged";
    }
    return nullptr;
}

}  // namespace platform
