#include <windows.h>

#include "platform/display.h"

namespace platform {

// A service or a session without a desktop runs in an invisible window
// station, where no window could be seen.
bool hasDisplay() {
    USEROBJECTFLAGS flags{};
    HWINSTA station = ::GetProcessWindowStation();
    return station &&
           ::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

const char* displayLimitNote() {
    return nullptr;
}

}  // namespace platform
