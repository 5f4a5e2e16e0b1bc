#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

// The system's own windowing: GTK on Linux, Win32 on Windows. Empty when no
// window can be shown (no display, no desktop). One per process. The
// program's windows carry programClass as their window class.
std::unique_ptr<Desktop> openNativeDesktop(const std::string& programClass);

}  // namespace platform
