/*
 * Joins the tray icon and the exit prompt to the main window. The constructor makes both and
 * registers this object for their events. A confirmed answer goes through exitPromptOutcome(), and
 * the result is carried out here: autostart and speed limit directly, the rest through a message
 * to the main window and calls on the two windows. The tray's exit item is passed on as a posted
 * click on the close button.
 */
#include "launcher/ui/exit_prompt.h"

#include "base/log.h"
#include "launcher/app/string_table.h"
#include "launcher/ui/exit_prompt_rules.h"
#include "launcher/ui/main_window.h"
#include "launcher/ui/speed_limit_rules.h"

namespace {

constexpr int32_t kTrayIconPicture = 128;

platform::ExitPromptForm promptForm(uint32_t limitKB, bool autoRun) {
    platform::ExitPromptForm form;
    form.caption = "提示";
    form.question = "当前下载尚未完成：";
    form.limitChoiceLabel = "我还要上网，请限制下载速度：";
    form.quitChoiceLabel = "直接退出";
    form.unitLabel = "KB/S";
    form.autoRunLabel = "下次开机时自动运行";
    form.okLabel = "确定";
    form.cancelLabel = "取消";
    // Shown once, as the limit is now; later changes do not reach it.
    form.limitText = SpeedLimitRules::plainText(limitKB);
    form.autoRunChecked = autoRun;
    return form;
}

}  // namespace

TrayIconDlg::TrayIconDlg(CVelaLauncherDlg& window, platform::ControlWindowMaker& windows,
                         SpeedLimitSetting& limit, AutoRun& autoRun)
    : window_(window), limit_(limit), autoRun_(autoRun) {
    log(MAIN, INFO, "=====TrayIconDlg=====");
    SkinPicture icon = window.context().images.load(kTrayIconPicture);
    // The tray icon is requested even when its picture could not be loaded; it then gets a null
    // picture.
    tray_ = windows.createTrayIcon({launcherString(window.context().edition.titleId),
                                    icon ? &*icon : nullptr, launcherString(kStringExit)},
                                   *this);
    log(MAIN, INFO, "=====  OnInitDialog");
    prompt_ = windows.createExitPrompt(promptForm(limit.speedLimitKB(), autoRun.stored()), *this);
}

TrayIconDlg::~TrayIconDlg() {
    log(MAIN, INFO, "====== ~TrayIconDlg ===");
}

void TrayIconDlg::show() {
    if (prompt_) {
        log(MAIN, INFO, "=====  OnShowWindow");
        prompt_->show();
    }
}

bool TrayIconDlg::trayShown() const {
    // False both when no tray icon was made and when one exists but is not shown.
    return tray_ && tray_->shown();
}

void TrayIconDlg::setAutoRun(bool on) {
    autoRun_.set(on);
}

void TrayIconDlg::onExitPromptOk(const platform::ExitPromptAnswer& answer) {
    // The tray is asked now, not when the prompt opened, so an icon that has gone in the meantime
    // leads to minimising.
    const ExitPromptOutcome outcome = exitPromptOutcome(answer, trayShown());
    setAutoRun(outcome.autoRun);
    // This tests whether a limit is present, not its value: a limit of 0 is set too, while
    // quitting leaves the old one.
    if (outcome.speedLimitKB) {
        limit_.setSpeedLimitKB(*outcome.speedLimitKB);
    }
    window_.post(CONTROL_MSG, outcome.control, 0);
    if (outcome.hidePrompt) {
        prompt_->hide();
    }
    if (outcome.minimizeWindow && window_.window()) {
        window_.window()->minimize();
    }
}

void TrayIconDlg::onTrayRestore() {
    log(MAIN, INFO, "=====OnRecover===");
    window_.restore();
}

void TrayIconDlg::onTrayExit() {
    log(MAIN, INFO, "======OnClose===");
    window_.post(SKIN_CLICK_MSG, kCloseButton, 1);
}
