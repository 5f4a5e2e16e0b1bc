#pragma once

#include <memory>
#include <string>

#include "platform/skin_window.h"

namespace platform {

// GTK 3 on the session's display; empty when no display can be opened. One
// per process: GTK keeps its state process-wide. The program's windows carry
// programClass as their window class, by which desktops group and style them.
std::unique_ptr<Desktop> openGtkDesktop(const std::string& programClass);
// The same desktop with skinned windows and timers.
std::unique_ptr<SkinDesktop> openGtkSkinDesktop(const std::string& programClass);

}  // namespace platform
