#pragma once

#include <memory>

#include "platform/control_windows.h"

namespace platform {

// GTK 3 dialogs, and the tray icon in the desktop's status-notifier tray
// where a session has one (through libayatana-appindicator), else in an
// XEmbed system tray. Needs the GTK desktop open.
std::unique_ptr<ControlWindowMaker> createGtkControlWindowMaker();

}  // namespace platform
