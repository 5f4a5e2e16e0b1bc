#pragma once

#include <memory>

#include "platform/control_windows.h"

namespace platform::win32 {

// The settings dialog and the exit prompt as small Win32 windows, and the
// tray icon in the notification area (Shell_NotifyIconW).
std::unique_ptr<ControlWindowMaker> createControlWindowMaker();

std::unique_ptr<TrayIcon> createTrayIcon(const TrayIconSetup& setup, TrayIconEvents& events);

}  // namespace platform::win32
