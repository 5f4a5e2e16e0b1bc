/*
 * Chooses from the two values alone, looking at waylandDisplay first; an empty value counts as
 * unset, just as a null one does.
 */
#include "platform/posix/wayland_session.h"

namespace platform {

namespace {

bool isSet(const char* value) {
    return value && *value;
}

}  // namespace

WindowSystemRoad windowSystemRoad(const char* display, const char* waylandDisplay) {
    if (!isSet(waylandDisplay)) {
        return WindowSystemRoad::kToolkitDefault;
    }
    return isSet(display) ? WindowSystemRoad::kXWayland : WindowSystemRoad::kWaylandOnly;
}

}  // namespace platform
