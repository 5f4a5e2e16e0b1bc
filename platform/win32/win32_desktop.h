#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/skin_window.h"

namespace platform::win32 {

// The Win32 desktop with skinned windows and timers; empty when no window
// can be shown. One per process.
std::unique_ptr<SkinDesktop> openSkinDesktop(const std::string& programClass);

// The system window behind a window of this desktop, for the windows laid
// over it or owned by it; null when it was not made here or is gone.
HWND windowHandleOf(SkinWindow& window);

}  // namespace platform::win32
