#pragma once

#include <functional>
#include <string>

#include "launcher/ui/main_window.h"
#include "launcher/ui/main_window_parts.h"

// The usage events behind the main window's statistics timers: the system's
// class once after start-up, the progress band after download now and each
// continue, the pause band after each pause, and the speed class every three
// minutes while downloading and once after completion. Loop thread only.
class CStatisticsTimers : public StatisticsTimers {
  public:
    // systemName: the running system's name, asked once when its timer fires.
    CStatisticsTimers(CVelaLauncherDlg& window, std::function<std::string()> systemName);

    void onTimer(int32_t timerId) override;

  private:
    void reportSpeedClass();
    float fraction();

    CVelaLauncherDlg& window_;
    std::function<std::string()> systemName_;
};
