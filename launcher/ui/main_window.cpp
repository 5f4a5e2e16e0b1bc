/*
 * Runs the launcher's main window from creation to the end of the loop. create() makes the window
 * and its refresh timer, then fetches the server version, places the window, builds the skin,
 * makes the companions and picks the first state. Afterwards clicks, engine messages and control
 * codes come through post() and are handed out on the loop, while timer ticks go to onRefresh() or
 * the statistics part. The companions, download controller and statistics come from
 * MainWindowParts and may each be null, so they are tested before use. ended_ is set once the
 * window is destroyed, and messages still queued are then dropped.
 */
#include "launcher/ui/main_window.h"

#include <cstdio>

#include "base/log.h"
#include "base/text.h"
#include "engine/update_messages.h"
#include "launcher/app/string_table.h"
#include "launcher/download/server_version.h"
#include "launcher/ui/age_notice.h"
#include "launcher/ui/exit_prompt_rules.h"
#include "launcher/ui/main_window_geometry.h"
#include "platform/files.h"

namespace {

constexpr char kWindowVersion[] = "DOV Official Version:2025-7-14 v3.0.0";
constexpr char kNoServerVersionText[] = "网络连接错误，获取版本失败，请恢复网络后重新启动下载器！";
constexpr char kNoticeCaption[] = "提示";
constexpr char kAgeNoticeCaption[] = "适龄提示";
constexpr char kExitEvent[] = "completeRes_ESC";
constexpr int32_t kIconPicture = 128;

struct TimerRow {
    int32_t id;
    int periodMs;
    platform::LoopTimers::Kind kind;
};

// One row for each MainTimer id. The two repeating rows are the ones end() has to stop; the others
// fire once per start. 180000 ms is three minutes.
constexpr TimerRow kTimers[] = {
    {TIMER_REFRESH, 200, platform::LoopTimers::Kind::kRepeating},
    {TIMER_OS_EVENT, 200, platform::LoopTimers::Kind::kOnce},
    {TIMER_PROGRESS_EVENT, 200, platform::LoopTimers::Kind::kOnce},
    {TIMER_PAUSE_EVENT, 200, platform::LoopTimers::Kind::kOnce},
    {TIMER_SPEED_EVENT, 180000, platform::LoopTimers::Kind::kRepeating},
    {TIMER_FINAL_SPEED_EVENT, 200, platform::LoopTimers::Kind::kOnce},
};

// Opens the file and closes it again, so a file that exists but can't be read counts as absent.
// Its contents are not looked at.
bool canOpenForReading(const std::string& path) {
    FILE* file = platform::openFile(path, "rb");
    if (!file) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

// contentBase is declared before context_, so it is initialised first and reads the host while the
// parameter still holds it. Moving contentBase below context_ in the class would make it read a
// moved-from string.
CVelaLauncherDlg::CVelaLauncherDlg(MainWindowContext context, MainWindowParts& parts)
    : contentBase(context.contentServerHost + kFullClientFolder),
      context_(std::move(context)),
      parts_(parts),
      skin_(context_.images) {}

CVelaLauncherDlg::~CVelaLauncherDlg() {
    engine_.stop();
}

// The order matters: initialise() uses window_ and timers_ without testing them, and
// createWindow() is what sets them.
bool CVelaLauncherDlg::create() {
    return createWindow() && initialise();
}

bool CVelaLauncherDlg::createWindow() {
    timers_ = context_.desktop.createTimers();
    window_ = context_.desktop.createSkinWindow(launcherString(context_.edition.titleId),
                                                {0, 0, kMainWindowWidth, kMainWindowHeight}, *this);
    if (!window_ || !skin_.attach(*window_, *this, kMainWindowWidth, kMainWindowHeight)) {
        return false;
    }
    skin_.setDragZoneHeight(kDragBandHeight);
    startTimer(TIMER_REFRESH);
    return true;
}

bool CVelaLauncherDlg::initialise() {
    log(MAIN, INFO, "Version:%s", kWindowVersion);
    // Without a server version the start ends here, with the same event and teardown as exit(),
    // before any companion or skin element has been made.
    if (!fetchServerVersion(versionHttp_, context_.contentServerHost, engine_, versionUrlBase)) {
        context_.desktop.showMessageBox(kNoticeCaption, kNoServerVersionText,
                                        platform::MessageIcon::kNone);
        context_.reportEvent(kExitEvent, "");
        end();
        return false;
    }
    context_.reportEvent("completeRes_start", "");
    // statistics_ is not made until createCompanions(); onTimer() drops a tick that arrives
    // earlier.
    startTimer(TIMER_OS_EVENT);
    if (SkinPicture icon = context_.images.load(kIconPicture)) {
        window_->setIcon(*icon);
    }
    // Placed as on the primary screen, then kept whole on the monitor under
    // its centre: on a small screen, or a second monitor at an offset, part
    // of it would otherwise lie out of reach.
    const WindowPoint centred = mainWindowPosition(context_.desktop.workArea());
    const platform::ScreenRect monitor = context_.desktop.workAreaAt(
        centred.x + kMainWindowWidth / 2, centred.y + kMainWindowHeight / 2);
    const WindowPoint at = keptInside(centred, kMainWindowWidth, kMainWindowHeight, monitor);
    window_->moveTo(at.x, at.y);

    // createCompanions() reads the window's frame, so it must follow the move above.
    // chooseInitialState() needs the elements of both builders and the path box, because
    // setUiState() skips ids it can't find. Showing the window last means it first appears in its
    // final state.
    const std::string font = launcherString(kStringFontName);
    buildFrontElements(skin_, font);
    createCompanions();
    buildBackElements(skin_, font);
    chooseInitialState();
    window_->show();
    return true;
}

void CVelaLauncherDlg::createCompanions() {
    const platform::ScreenRect frame = window_->frame();
    pageWindow_ = parts_.createPageWindow(*this);
    if (pageWindow_) {
        pageWindow_->show();
        pageWindow_->moveTo(frame.x, frame.y);
    }
    installPathBox_ = parts_.createInstallPathBox(*this);
    if (installPathBox_) {
        installPathBox_->show();
    }
    // Unlike the other companions, an exit prompt that already exists is kept rather than
    // replaced.
    if (!exitPrompt_) {
        exitPrompt_ = parts_.createExitPrompt(*this);
        if (exitPrompt_) {
            log(MAIN, INFO, "===m_pTrayIconDlg->Create=====");
        }
    }
    if (installPathBox_) {
        installPathBox_->moveTo(frame.x + kInstallPathBoxRect.left,
                                frame.y + kInstallPathBoxRect.top);
    }
    download_ = parts_.createDownloadController(*this);
    statistics_ = parts_.createStatisticsTimers(*this);
}

// The complete state needs both the edition's own flag and a readable manifest in the install
// folder, so a deleted client falls back to ready. With no path box and nothing stored, installDir
// keeps its default. The folder and manifest name are joined as they stand, with no separator
// added.
void CVelaLauncherDlg::chooseInitialState() {
    const bool complete = context_.edition.isDownloadComplete();
    const std::string stored = context_.edition.loadInstallDir();
    if (installPathBox_) {
        installDir = installPathBox_->initialFolder(stored);
    } else if (!stored.empty()) {
        installDir = stored;
    }
    if (complete && canOpenForReading(installDir + kFullClientManifest)) {
        if (installPathBox_) {
            installPathBox_->hide();
        }
        setUiState(kStateComplete);
        return;
    }
    if (installPathBox_) {
        installPathBox_->setInstallFolder(installDir);
    }
    setUiState(kStateReady);
}

// A state's value is the id of its big button, so the loop enables that one and disables the other
// three, which share its rectangle. Ready returns early and relies on the look the builders gave;
// nothing here brings back what the other states hide, so going back to ready would not restore
// the labels or path frame.
void CVelaLauncherDlg::setUiState(int32_t state) {
    uiState_ = state;
    for (int32_t id = kDownloadButton; id <= kStartGameButton; ++id) {
        if (SkinButton* button = skin_.findButton(id)) {
            button->enabled = id == state;
        }
    }
    skin_.render();
    if (state == kStateReady) {
        return;
    }
    if (state == kStateComplete) {
        // The finished look: full bar, no arrow, and fixed texts in place of the running speed and
        // sizes. These changes come after the render above and are drawn by the next refresh tick.
        setTextsVisible({kSpeedText, kSizesText}, false);
        setImageVisible(kProgressTrackImage, true);
        setImageVisible(kProgressFillImage, true);
        setImageVisible(kArrowBaseImage, false);
        setImageVisible(kArrowImage, false);
        for (SkinText& text : skin_.texts()) {
            if (text.id == kPercentText) {
                text.text = formatString(launcherString(kStringPercentFormat), 100);
            } else if (text.id == kInstalledText) {
                text.text = launcherString(kStringInstalled);
            }
        }
    }
    // Common to downloading, paused and complete: the folder can no longer be changed, so its
    // labels, browse button and frame go, and the gift becomes active. Label 146 is not in the
    // list and stays.
    setTextsVisible({0, 176, 137, 138, 177, 178, 160}, false);
    if (SkinButton* browse = skin_.findButton(kBrowseButton)) {
        browse->enabled = false;
    }
    setImageVisible(kPathFrameImage, false);
    if (SkinButton* gift = skin_.findButton(kGiftButton)) {
        gift->enabled = true;
    }
}

// Goes through all texts instead of stopping at the first match, since ids can repeat: the layout
// gives 153 to two underlines.
void CVelaLauncherDlg::setTextsVisible(std::initializer_list<int32_t> ids, bool visible) {
    for (SkinText& text : skin_.texts()) {
        for (const int32_t id : ids) {
            if (text.id == id) {
                text.visible = visible;
            }
        }
    }
}

void CVelaLauncherDlg::setImageVisible(int32_t id, bool visible) {
    if (SkinImage* image = skin_.findImage(id)) {
        image->visible = visible;
    }
}

void CVelaLauncherDlg::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    context_.desktop.loop().post([this, message, wParam, lParam] {
        // Tested when the message runs, not when it is posted, so messages queued before the
        // window was destroyed are dropped too.
        if (ended_) {
            return;
        }
        if (message == SKIN_CLICK_MSG) {
            onSkinClick(static_cast<int32_t>(wParam), lParam);
        } else if (message == UPDATE_MSG) {
            onUpdateMessage(wParam, lParam);
        } else if (message == CONTROL_MSG) {
            onControl(wParam);
        }
    });
}

void CVelaLauncherDlg::onSkinClick(int32_t id, intptr_t lParam) {
    switch (id) {
        case kCloseButton:
            onClose(lParam);
            break;
        case kSettingsButton:
            // Made on the first click and kept for later ones. If the parts have no dialog, the
            // click does nothing and the next one asks again.
            if (!settingsDialog_) {
                settingsDialog_ = parts_.createSettingsDialog(*this);
            }
            if (settingsDialog_) {
                settingsDialog_->runModal();
            }
            break;
        case kMinimizeButton:
            window_->minimize();
            break;
        case kDownloadButton:
        case kPauseButton:
        case kContinueButton:
        case kStartGameButton:
            if (download_) {
                download_->onBigButton(id);
            }
            break;
        case kBrowseButton:
            if (installPathBox_) {
                installPathBox_->browse();
            }
            break;
        case kAgreementCheckBox:
            onCheckBox();
            break;
        case kFirstAgreementLink:
        case kSecondAgreementLink:
        case kThirdAgreementLink: {
            const auto link = context_.edition.linkTable.find(id);
            if (link != context_.edition.linkTable.end()) {
                context_.desktop.openUrl(link->second);
            }
            break;
        }
        case kAgeBadge:
            showAgeNotice();
            break;
    }
}

// Without an exit prompt there is no tray icon either, and nothing to ask.
void CVelaLauncherDlg::onClose(intptr_t lParam) {
    // A missing prompt is passed as if the tray icon were shown. Should the answer still be
    // kShowPrompt, nothing happens and the window stays open.
    switch (closeAction(uiState_, lParam == 1, !exitPrompt_ || exitPrompt_->trayShown())) {
        case CloseAction::kExit:
            exit();
            break;
        case CloseAction::kShowPrompt:
            if (exitPrompt_) {
                exitPrompt_->show();
            }
            break;
        case CloseAction::kHide:
            showWindow(false);
            break;
    }
}

// The choice can't be changed while downloading or paused. Neither builder adds the mark: the
// first click creates it, and later clicks only switch its visibility.
void CVelaLauncherDlg::onCheckBox() {
    if (uiState_ != kStateReady && uiState_ != kStateComplete) {
        return;
    }
    agreementChecked = !agreementChecked;
    if (SkinImage* mark = skin_.findImage(kCheckMarkImage)) {
        mark->visible = agreementChecked;
        skin_.render();
    } else {
        skin_.addImage(kCheckMarkRect, kCheckMarkPicture, kCheckMarkImage);
    }
}

void CVelaLauncherDlg::showAgeNotice() {
    context_.desktop.showMessageBox(kAgeNoticeCaption, ageNoticeText(),
                                    platform::MessageIcon::kNone);
}

// Only these four codes reach the download controller; other engine messages end here, as do all
// of them when there is no controller.
void CVelaLauncherDlg::onUpdateMessage(uintptr_t code, intptr_t value) {
    if (download_ && (code == kUpdateDone || code == kUpdateFailed || code == kUpdateTotalKB ||
                      code == kUpdatePresentKB)) {
        download_->onUpdateMessage(code, value);
    }
}

void CVelaLauncherDlg::onControl(uintptr_t code) {
    if (code == kControlApplySpeedLimit && download_) {
        download_->applySpeedLimit();
    } else if (code == kControlExit) {
        exit();
    }
}

// An id without a row in kTimers starts nothing and reports nothing.
void CVelaLauncherDlg::startTimer(int32_t timerId) {
    for (const TimerRow& row : kTimers) {
        if (row.id == timerId) {
            timers_->start(timerId, row.periodMs, row.kind, [this, timerId] { onTimer(timerId); });
        }
    }
}

void CVelaLauncherDlg::stopTimer(int32_t timerId) {
    timers_->stop(timerId);
}

void CVelaLauncherDlg::onTimer(int32_t timerId) {
    if (timerId == TIMER_REFRESH) {
        onRefresh();
    } else if (statistics_) {
        statistics_->onTimer(timerId);
    }
}

// Runs every 200 ms. With the default bounceRange of 4 the arrow passes through tops 432 to 436,
// one full cycle a second. The progress is refreshed before rendering so that its new values show
// in the same tick; this render also draws changes made elsewhere without one, such as the gift
// tip.
void CVelaLauncherDlg::onRefresh() {
    if (uiState_ == kStateDownloading) {
        if (SkinImage* arrow = skin_.findImage(kArrowImage)) {
            arrow->rect.top = nextArrowTop(arrow->rect.top, bounceRange);
        }
    }
    if (download_) {
        download_->refreshProgress();
    }
    skin_.render();
}

void CVelaLauncherDlg::onPointer(const platform::PointerEvent& event) {
    trackGift(event);
    skin_.onPointer(event);
}

// The reward tip follows the pointer over the gift, drawn by the next redraw.
void CVelaLauncherDlg::trackGift(const platform::PointerEvent& event) {
    // A leave event counts as outside whatever its coordinates are, or the tip could stay up after
    // the pointer has left the window.
    const bool inside =
        event.kind != platform::PointerEvent::Kind::kLeave && kGiftRect.contains(event.x, event.y);
    if (!inside && inside == giftHover) {
        return;
    }
    SkinImage* tip = skin_.findImage(kGiftTipImage);
    SkinButton* gift = skin_.findButton(kGiftButton);
    // giftHover changes only together with the tip, so while the gift is disabled it keeps its
    // value and the next pointer event tries again.
    if (tip && gift && gift->enabled) {
        tip->visible = inside;
        giftHover = inside;
    }
}

// Uses the same offsets as createCompanions(); the two must stay in step or the path box would
// jump on the first move.
void CVelaLauncherDlg::onMoved(int x, int y) {
    if (pageWindow_) {
        pageWindow_->moveTo(x, y);
    }
    if (installPathBox_) {
        installPathBox_->moveTo(x + kInstallPathBoxRect.left, y + kInstallPathBoxRect.top);
    }
}

void CVelaLauncherDlg::showWindow(bool show) {
    if (show) {
        window_->show();
    } else {
        window_->hide();
    }
    // The path box follows only in the ready state. Otherwise restoring a completed launcher would
    // bring back the box that chooseInitialState() hid.
    if (installPathBox_ && uiState_ == kStateReady) {
        show ? installPathBox_->show() : installPathBox_->hide();
    }
    if (pageWindow_) {
        show ? pageWindow_->show() : pageWindow_->hide();
    }
}

void CVelaLauncherDlg::restore() {
    showWindow(true);
    window_->raise();
}

void CVelaLauncherDlg::exit() {
    context_.reportEvent(kExitEvent, "");
    end();
}

// Shared by exit() and the failed start. Destroying the window is what leads to onDestroy() and
// ends the loop, so nothing here quits it directly.
void CVelaLauncherDlg::end() {
    stopTimer(TIMER_REFRESH);
    stopTimer(TIMER_SPEED_EVENT);
    window_->destroy();
}

void CVelaLauncherDlg::onDestroy() {
    // The guard lets the loop be told to quit only once, even if destruction is reported again.
    if (!ended_) {
        ended_ = true;
        context_.desktop.loop().quit(0);
    }
}
