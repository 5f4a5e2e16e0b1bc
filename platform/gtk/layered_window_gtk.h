#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

std::unique_ptr<LayeredWindow> createGtkLayeredWindow(const std::string& title,
                                                      const ScreenRect& placement,
                                                      LayeredWindowEvents& events);

}  // namespace platform
