/*
 * Fills a form from the current limit, lets the window maker run it, and on OK stores the new
 * limit before telling the main window.
 */
#include "launcher/ui/settings_dialog.h"

#include "launcher/ui/speed_limit_rules.h"

CSettingDlg::CSettingDlg(platform::ControlWindowMaker& windows, SpeedLimitSetting& limit,
                         std::function<void()> applyLimit)
    : windows_(windows), limit_(limit), applyLimit_(std::move(applyLimit)) {}

void CSettingDlg::runModal() {
    platform::SpeedSettingsForm form;
    form.caption = "下载设置";
    form.groupLabel = "速度设置";
    form.limitLabel = "下载速度限制";
    form.unitLabel = "KB/S";
    form.okLabel = "确定";
    form.cancelLabel = "取消";
    form.maximum = SpeedLimitRules::kMaxKB;
    form.readNumber = &SpeedLimitRules::fromText;
    form.showNumber = &SpeedLimitRules::groupedText;
    form.limitEnabled = limitEnabled;
    form.limitText = SpeedLimitRules::groupedText(limit_.speedLimitKB());

    const bool ok = windows_.runSpeedSettings(form);
    // Taken over before the check for OK, so the check box keeps its click even after Cancel,
    // while the limit stays as it was.
    limitEnabled = form.limitEnabled;
    if (!ok) {
        return;
    }
    // Turned off, the limit is 0: no limit.
    limit_.setSpeedLimitKB(limitEnabled ? SpeedLimitRules::fromText(form.limitText) : 0);
    applyLimit_();
}
