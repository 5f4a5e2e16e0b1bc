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

}  // namespace platform
