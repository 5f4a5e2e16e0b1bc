#pragma once

#include "launcher/ui/main_window_parts.h"

// The parts this build of the launcher has. The page window, the install
// path box, the settings dialog, the exit prompt and tray icon, the download
// controller and the statistics timers each join here when they exist.
class LauncherParts : public MainWindowParts {
  public:
    std::unique_ptr<CompanionWindow> createPageWindow(CVelaLauncherDlg&) override {
        return nullptr;
    }
    std::unique_ptr<InstallPathBox> createInstallPathBox(CVelaLauncherDlg&) override {
        return nullptr;
    }
    std::unique_ptr<ExitPrompt> createExitPrompt(CVelaLauncherDlg&) override { return nullptr; }
    std::unique_ptr<SettingsDialog> createSettingsDialog(CVelaLauncherDlg&) override {
        return nullptr;
    }
    std::unique_ptr<DownloadController> createDownloadController(CVelaLauncherDlg&) override {
        return nullptr;
    }
    std::unique_ptr<StatisticsTimers> createStatisticsTimers(CVelaLauncherDlg&) override {
        return nullptr;
    }
};
