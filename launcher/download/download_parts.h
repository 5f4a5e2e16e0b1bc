#pragma once

#include <memory>
#include <string>

#include "launcher/ui/main_window.h"
#include "launcher/ui/main_window_parts.h"
#include "launcher/ui/speed_limit_setting.h"
#include "platform/folder_widgets.h"

// The download's parts of the main window on this system: the controller,
// the statistics timers and the install-path box, each with the system's
// disk, process and folder calls.

// The installer and the installed game start only when signed with
// publisherKey; the speed limit is limit's, which must outlive the controller.
std::unique_ptr<DownloadController> createSystemDownloadController(
    CVelaLauncherDlg& window, const std::string& publisherKey, const SpeedLimitSetting& limit);
std::unique_ptr<StatisticsTimers> createSystemStatisticsTimers(CVelaLauncherDlg& window);
// Empty without widgets.
std::unique_ptr<InstallPathBox> createSystemInstallPathBox(CVelaLauncherDlg& window,
                                                           platform::FolderWidgets* widgets);
