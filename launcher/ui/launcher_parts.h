#pragma once

#include "launcher/download/download_parts.h"
#include "launcher/ui/auto_run.h"
#include "launcher/ui/exit_prompt.h"
#include "launcher/ui/main_window.h"
#include "launcher/ui/main_window_parts.h"
#include "launcher/ui/settings_dialog.h"
#include "launcher/ui/speed_limit_setting.h"
#include "launcher/web/standard_dlg.h"
#include "platform/control_windows.h"
#include "platform/page_view.h"

// The parts this build of the launcher has. The page window, the install
// path box, the settings dialog, the exit prompt and tray icon, the download
// controller and the statistics timers each join here when they exist.
class LauncherParts : public MainWindowParts {
  public:
    // Without pageWindows there are no pages; without controls no settings
    // dialog, exit prompt or tray icon; without folderWidgets no install-path
    // box. The game client a page starts must carry publisherKey's
    // signature, as must the installer and the installed game.
    LauncherParts(platform::PageWindowMaker* pageWindows, std::string programFolder,
                  std::string publisherKey, platform::ControlWindowMaker* controls,
                  AutoRun& autoRun, platform::FolderWidgets* folderWidgets = nullptr)
        : pageWindows_(pageWindows),
          programFolder_(std::move(programFolder)),
          publisherKey_(std::move(publisherKey)),
          controls_(controls),
          autoRun_(autoRun),
          folderWidgets_(folderWidgets) {}

    std::unique_ptr<CompanionWindow> createPageWindow(CVelaLauncherDlg& window) override {
        if (!pageWindows_ || !window.window()) {
            return nullptr;
        }
        return CStandardDlg::create({*pageWindows_, window.context().desktop,
                                     window.context().edition, programFolder_, publisherKey_,
                                     [&window] {
                                         if (window.window()) {
                                             window.window()->destroy();
                                         }
                                     }},
                                    *window.window());
    }
    std::unique_ptr<InstallPathBox> createInstallPathBox(CVelaLauncherDlg& window) override {
        return createSystemInstallPathBox(window, folderWidgets_);
    }
    std::unique_ptr<ExitPrompt> createExitPrompt(CVelaLauncherDlg& window) override {
        if (!controls_) {
            return nullptr;
        }
        return std::make_unique<TrayIconDlg>(window, *controls_, speedLimit_, autoRun_);
    }
    std::unique_ptr<SettingsDialog> createSettingsDialog(CVelaLauncherDlg& window) override {
        if (!controls_) {
            return nullptr;
        }
        return std::make_unique<CSettingDlg>(*controls_, speedLimit_, [&window] {
            window.post(CONTROL_MSG, kControlApplySpeedLimit, 0);
        });
    }
    std::unique_ptr<DownloadController> createDownloadController(
        CVelaLauncherDlg& window) override {
        return createSystemDownloadController(window, publisherKey_, speedLimit_);
    }
    std::unique_ptr<StatisticsTimers> createStatisticsTimers(CVelaLauncherDlg& window) override {
        return createSystemStatisticsTimers(window);
    }

    // What the download controller applies on CONTROL_MSG 0.
    SpeedLimitSetting& speedLimit() { return speedLimit_; }

  private:
    platform::PageWindowMaker* pageWindows_;
    std::string programFolder_;
    std::string publisherKey_;
    platform::ControlWindowMaker* controls_;
    AutoRun& autoRun_;
    HeldSpeedLimit speedLimit_;
    platform::FolderWidgets* folderWidgets_;
};
