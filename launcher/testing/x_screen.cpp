/*
 * Paints and reads the X server's root window over one connection, which the constructor opens and
 * the destructor closes. The reading methods fetch an XImage, copy its pixels out and free it
 * before they return. Pixels are taken as 0xRRGGBB in the low 24 bits, so the screen's visual has
 * to lay colours out that way. Ask ok() first: the other methods use the connection without
 * checking it.
 */
#include "launcher/testing/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>

namespace {

Display* asDisplay(void* display) {
    return static_cast<Display*>(display);
}

}  // namespace

// nullptr makes Xlib take the display's name from DISPLAY; if the connection fails, display_ is
// null and ok() is false.
XScreen::XScreen() : display_(XOpenDisplay(nullptr)) {}

XScreen::~XScreen() {
    if (display_) {
        XCloseDisplay(asDisplay(display_));
    }
}

void XScreen::paintDesktop(unsigned long rgb) {
    Display* display = asDisplay(display_);
    const Window root = DefaultRootWindow(display);
    // A new background repaints nothing by itself; the clear makes it visible, and XSync waits
    // until the server has handled both, so a later read sees the new colour.
    XSetWindowBackground(display, root, rgb);
    XClearWindow(display, root);
    XSync(display, False);
}

XScreen::Rgb XScreen::at(int x, int y) {
    Display* display = asDisplay(display_);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // A pixel 0x336699 gives r 0x33 = 51, g 0x66 = 102 and b 0x99 = 153.
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

std::vector<uint32_t> XScreen::area(int x, int y, int width, int height) {
    Display* display = asDisplay(display_);
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool XScreen::save(const std::string& path, int width, int height) {
    Display* display = asDisplay(display_);
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Rows lie stride bytes apart, a distance cairo chooses and which may be more than width *
        // 4.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            row[x] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    // cairo has to be told that its pixels were written directly before it uses the surface again.
    cairo_surface_mark_dirty(surface);
    const bool saved = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    XDestroyImage(image);
    return saved;
}
