#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/skin_window.h"

namespace platform {

std::unique_ptr<LayeredWindow> createGtkLayeredWindow(const std::string& title,
                                                      const ScreenRect& placement,
                                                      LayeredWindowEvents& events);
std::unique_ptr<SkinWindow> createGtkSkinWindow(const std::string& title,
                                                const ScreenRect& placement,
                                                SkinWindowEvents& events);

// Where other widgets are laid over a window of createGtkSkinWindow, in
// window pixels and drawn over its picture. Being part of the window, they
// go with it: moved, minimised, raised, and given the keyboard along with
// it. Pointer events that those widgets take never reach the window's
// events. Null when window was not made here or is already destroyed.
GtkFixed* gtkOverlayOf(SkinWindow& window);

}  // namespace platform
