#pragma once

#include <string>

#include "platform/control_windows.h"
#include "platform/folder_widgets.h"
#include "platform/page_view.h"
#include "platform/skin_window.h"

// The launcher's start-up on the desktop given: logging, the edition, one
// instance per edition (a second start brings the first one's window
// forward and ends), the command line, then the main window until it ends.
// Settings come from "settings.ini" in programFolder; the user's own values
// from configRoot (empty: the user's configuration folder), where the
// autostart entry goes too. The web pages lie in windows of pageWindows, the
// settings dialog, exit prompt and tray icon come from controls, and the
// install folder is shown and chosen with folderWidgets; without them there
// are none. Returns the exit code.
int runLauncher(platform::SkinDesktop& desktop, const std::string& programFolder,
                const std::string& commandLine, const std::string& configRoot = "",
                platform::PageWindowMaker* pageWindows = nullptr,
                platform::ControlWindowMaker* controls = nullptr,
                platform::FolderWidgets* folderWidgets = nullptr);
