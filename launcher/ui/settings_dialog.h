#pragma once

#include <functional>

#include "launcher/ui/main_window_parts.h"
#include "launcher/ui/speed_limit_setting.h"
#include "platform/control_windows.h"

// The settings dialog "下载设置": a check box that turns the speed limit on
// and a number field for it. Made on the first click of the settings button
// and kept, so the check box stays as the person left it.
class CSettingDlg : public SettingsDialog {
  public:
    // applyLimit tells the main window that the limit changed.
    CSettingDlg(platform::ControlWindowMaker& windows, SpeedLimitSetting& limit,
                std::function<void()> applyLimit);

    void runModal() override;

    bool limitEnabled = false;

  private:
    platform::ControlWindowMaker& windows_;
    SpeedLimitSetting& limit_;
    std::function<void()> applyLimit_;
};
