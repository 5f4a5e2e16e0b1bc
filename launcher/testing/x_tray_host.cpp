/*
 * Plays the tray's side of the system tray protocol. The constructor opens a connection of its
 * own, builds the strip, takes the tray selection, announces it on the root window and then starts
 * a thread. That thread runs serve(), which hands each dock request to dock(). While it runs, it
 * alone uses the connection; a test follows progress through the atomic docked_.
 */
#include "launcher/testing/x_tray_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace {

constexpr int kStripIcons = 4;
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;

Display* asDisplay(void* display) {
    return static_cast<Display*>(display);
}

}  // namespace

// With a screen 1024 wide the strip starts at 1024 - 24 * 4 = 928, and firstIconX() is 940.
XTrayHost::XTrayHost(int screenWidth) : stripX_(screenWidth - kIconSize * kStripIcons) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return;
    }
    display_ = display;
    const Window root = DefaultRootWindow(display);
    strip_ = XCreateSimpleWindow(display, root, stripX_, 0, kIconSize * kStripIcons, kIconSize, 0,
                                 0, 0x303030);
    XSetWindowAttributes attributes;
    // Keeps a window manager from moving or framing the strip; it has to be set before the window
    // is mapped.
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, strip_, CWOverrideRedirect, &attributes);
    XSelectInput(display, strip_, SubstructureNotifyMask);
    XMapRaised(display, strip_);

    // Xlib takes format 32 property data as an array of long, even where long has 64 bits, so this
    // must not become an int.
    const long horizontal = 0;
    XChangeProperty(display, strip_, XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&horizontal), 1);
    const Atom selection = XInternAtom(
        display, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display))).c_str(), False);
    XSetSelectionOwner(display, selection, strip_, CurrentTime);

    // Icons made before the tray wait for this to find it.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(strip_);
    // Sent after the selection has its owner, so a client that reacts by looking the owner up
    // finds the strip.
    XSendEvent(display, root, False, StructureNotifyMask, &manager);
    XSync(display, False);
    thread_ = std::thread([this] { serve(); });
}

XTrayHost::~XTrayHost() {
    if (!display_) {
        return;
    }
    stopping_ = true;
    // The thread has to end before the strip and the connection it uses go away.
    thread_.join();
    XDestroyWindow(asDisplay(display_), strip_);
    XCloseDisplay(asDisplay(display_));
}

void XTrayHost::serve() {
    Display* display = asDisplay(display_);
    const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    while (!stopping_) {
        // XPending does not block as XNextEvent would on an empty queue, so the loop gets back to
        // stopping_.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == opcode &&
                event.xclient.data.l[1] == kRequestDock) {
                dock(static_cast<unsigned long>(event.xclient.data.l[2]));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void XTrayHost::dock(unsigned long icon) {
    Display* display = asDisplay(display_);
    // The count so far is the new icon's slot: the third icon gets slot 2 and sits at x = 48.
    const int slot = docked_.load();
    XReparentWindow(display, icon, strip_, slot * kIconSize, 0);
    XResizeWindow(display, icon, kIconSize, kIconSize);
    XEvent notify{};
    notify.xclient.type = ClientMessage;
    notify.xclient.window = icon;
    notify.xclient.message_type = XInternAtom(display, "_XEMBED", False);
    notify.xclient.format = 32;
    notify.xclient.data.l[0] = CurrentTime;
    notify.xclient.data.l[1] = kEmbeddedNotify;
    notify.xclient.data.l[3] = static_cast<long>(strip_);
    XSendEvent(display, icon, False, NoEventMask, &notify);
    XMapRaised(display, icon);
    XSync(display, False);
    // Raised only after XSync, so whoever sees the new count knows the server has handled the
    // requests above.
    ++docked_;
}
