#pragma once

#include "launcher/download/download_parts.h"
#include "launcher/ui/main_window.h"
#include "launcher/ui/main_window_parts.h"
#include "launcher/web/standard_dlg.h"
#include "platform/page_view.h"

// The parts this build of the launcher has. The page window, the install
// path box, the settings dialog, the exit prompt and tray icon, the download
// controller and the statistics timers each join here when they exist.
class LauncherParts : public MainWindowParts {
  public:
    // Without pageWindows there are no pages. The game client a page starts
    // must carry publisherKey's signature, as must the installer and the
    // installed game. Without folderWidgets there is no install-path box.
    LauncherParts(platform::PageWindowMaker* pageWindows, std::string programFolder,
                  std::string publisherKey, platform::FolderWidgets* folderWidgets = nullptr)
        : pageWindows_(pageWindows),
          programFolder_(std::move(programFolder)),
          publisherKey_(std::move(publisherKey)),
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
                                    window.window()->frame());
    }
    std::unique_ptr<InstallPathBox> createInstallPathBox(CVelaLauncherDlg& window) override {
        return createSystemInstallPathBox(window, folderWidgets_);
    }
    std::unique_ptr<ExitPrompt> createExitPrompt(CVelaLauncherDlg&) override { return nullptr; }
    std::unique_ptr<SettingsDialog> createSettingsDialog(CVelaLauncherDlg&) override {
        return nullptr;
    }
    std::unique_ptr<DownloadController> createDownloadController(
        CVelaLauncherDlg& window) override {
        return createSystemDownloadController(window, publisherKey_);
    }
    std::unique_ptr<StatisticsTimers> createStatisticsTimers(CVelaLauncherDlg& window) override {
        return createSystemStatisticsTimers(window);
    }

  private:
    platform::PageWindowMaker* pageWindows_;
    std::string programFolder_;
    std::string publisherKey_;
    platform::FolderWidgets* folderWidgets_;
};
