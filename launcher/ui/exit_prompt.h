#pragma once

#include <memory>

#include "launcher/ui/auto_run.h"
#include "launcher/ui/main_window_parts.h"
#include "launcher/ui/speed_limit_setting.h"
#include "platform/control_windows.h"

class CVelaLauncherDlg;

// The exit prompt "提示" and the tray icon it owns. Made hidden with the main
// window; the tray icon stays as long as it lives. The prompt offers to keep
// downloading at a limited speed or to quit, and to start the launcher at
// the next logon.
class TrayIconDlg : public ExitPrompt,
                    public platform::ExitPromptEvents,
                    public platform::TrayIconEvents {
  public:
    TrayIconDlg(CVelaLauncherDlg& window, platform::ControlWindowMaker& windows,
                SpeedLimitSetting& limit, AutoRun& autoRun);
    ~TrayIconDlg() override;

    void show() override;
    bool trayShown() const override;
    void setAutoRun(bool on) override;

    void onExitPromptOk(const platform::ExitPromptAnswer& answer) override;
    void onTrayRestore() override;
    void onTrayExit() override;

  private:
    CVelaLauncherDlg& window_;
    SpeedLimitSetting& limit_;
    AutoRun& autoRun_;
    std::unique_ptr<platform::ExitPromptWindow> prompt_;
    std::unique_ptr<platform::TrayIcon> tray_;
};
