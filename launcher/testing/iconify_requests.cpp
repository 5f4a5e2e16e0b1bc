/*
 * Listens on its own X connection for messages sent to the root window and picks out iconify
 * requests on demand.
 */
#include "launcher/testing/iconify_requests.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

IconifyRequests::IconifyRequests() : display_(XOpenDisplay(nullptr)) {
    Display* display = static_cast<Display*>(display_);
    changeState_ = XInternAtom(display, "WM_CHANGE_STATE", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Waits until the server has taken the selection, so a request sent right after construction
    // is not missed.
    XSync(display, False);
}

IconifyRequests::~IconifyRequests() {
    XCloseDisplay(static_cast<Display*>(display_));
}

bool IconifyRequests::seenFor(unsigned long window) {
    Display* display = static_cast<Display*>(display_);
    // Reading consumes events, including requests for other windows passed on the way.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == changeState_ &&
            event.xclient.data.l[0] == IconicState && event.xclient.window == window) {
            return true;
        }
    }
    return false;
}
