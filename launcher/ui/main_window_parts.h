#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The windows and workers the main window drives but does not implement:
// the page window, the install-path box, the settings dialog, the exit
// prompt with its tray icon, the download controller and the statistics
// timers. Each comes from MainWindowParts; a part this build lacks is
// simply absent, and the main window skips what it would have done with it.

class CVelaLauncherDlg;

// A window laid over the main window that follows it around.
class CompanionWindow {
  public:
    virtual ~CompanionWindow() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Screen position of its top-left corner.
    virtual void moveTo(int32_t x, int32_t y) = 0;
};

class InstallPathBox : public CompanionWindow {
  public:
    // The folder to start with, from the stored one (may be empty).
    virtual std::string initialFolder(const std::string& stored) = 0;
    // Shows the folder and the free space of its disk.
    virtual void setInstallFolder(const std::string& folder) = 0;
    // Click on the browse button.
    virtual void browse() = 0;
};

class ExitPrompt {
  public:
    virtual ~ExitPrompt() = default;
    virtual void show() = 0;
    // A tray shows the launcher's icon, which brings a hidden launcher back.
    virtual bool trayShown() const = 0;
    // Starting the launcher at the next logon; the download's completion
    // turns it off.
    virtual void setAutoRun(bool on) = 0;
};

class SettingsDialog {
  public:
    virtual ~SettingsDialog() = default;
    // Returns when the person closes it.
    virtual void runModal() = 0;
};

class DownloadController {
  public:
    virtual ~DownloadController() = default;
    // Clicks on the big buttons 4 to 7.
    virtual void onBigButton(int32_t id) = 0;
    // The engine's message, on the loop thread.
    virtual void onUpdateMessage(uintptr_t code, intptr_t value) = 0;
    // Every 200 ms: the progress texts and bar.
    virtual void refreshProgress() = 0;
    virtual void applySpeedLimit() = 0;
};

// The usage events behind the timers 1001 to 1005.
class StatisticsTimers {
  public:
    virtual ~StatisticsTimers() = default;
    virtual void onTimer(int32_t timerId) = 0;
};

// Makes the parts once the main window exists; each may return nothing.
class MainWindowParts {
  public:
    virtual ~MainWindowParts() = default;
    virtual std::unique_ptr<CompanionWindow> createPageWindow(CVelaLauncherDlg& window) = 0;
    virtual std::unique_ptr<InstallPathBox> createInstallPathBox(CVelaLauncherDlg& window) = 0;
    virtual std::unique_ptr<ExitPrompt> createExitPrompt(CVelaLauncherDlg& window) = 0;
    virtual std::unique_ptr<SettingsDialog> createSettingsDialog(CVelaLauncherDlg& window) = 0;
    virtual std::unique_ptr<DownloadController> createDownloadController(
        CVelaLauncherDlg& window) = 0;
    virtual std::unique_ptr<StatisticsTimers> createStatisticsTimers(CVelaLauncherDlg& window) = 0;
};
