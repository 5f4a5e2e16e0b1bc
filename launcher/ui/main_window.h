#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/update_thread.h"
#include "launcher/app/channel_base.h"
#include "launcher/skin/skin_layer.h"
#include "launcher/ui/main_window_layout.h"
#include "launcher/ui/main_window_parts.h"
#include "net/vhttp.h"
#include "platform/skin_window.h"

// Window messages of the main window besides SKIN_CLICK_MSG; UPDATE_MSG
// comes from the engine (engine/update_messages.h).
constexpr uint32_t CONTROL_MSG = platform::kUserMessageBase + 500;
constexpr uintptr_t kControlApplySpeedLimit = 0;
constexpr uintptr_t kControlExit = 22;

// The main window's timers.
enum MainTimer : int32_t {
    TIMER_REFRESH = 1000,
    TIMER_OS_EVENT = 1001,
    TIMER_PROGRESS_EVENT = 1002,
    TIMER_PAUSE_EVENT = 1003,
    TIMER_SPEED_EVENT = 1004,
    TIMER_FINAL_SPEED_EVENT = 1005,
};

// A usage event: id and value.
using ReportEvent = std::function<void(const std::string& id, const std::string& value)>;

// What the main window works with, fixed for its life.
struct MainWindowContext {
    platform::SkinDesktop& desktop;
    CChannelBase& edition;
    SkinImages& images;
    ReportEvent reportEvent;
    std::string contentServerHost;
};

// The launcher's one window: a 982 x 633 skin over the desktop in one of
// four states (ready, downloading, paused, complete), each shown by its big
// button. Skin clicks, the engine's messages, control messages and timers
// all arrive on the loop thread; post() is the way in from other threads.
// Destroying the window ends the loop.
class CVelaLauncherDlg : public platform::PostTarget, public platform::SkinWindowEvents {
  public:
    CVelaLauncherDlg(MainWindowContext context, MainWindowParts& parts);
    ~CVelaLauncherDlg();

    // Makes, initialises and shows the window. False when it ended at once
    // (the server version could not be fetched: the person was told).
    bool create();

    // Any thread.
    void post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void onDestroy() override;
    void onPointer(const platform::PointerEvent& event) override;
    void onMoved(int x, int y) override;

    void setUiState(int32_t state);
    int32_t uiState() const { return uiState_; }
    // Shows or hides the window with its companions.
    void showWindow(bool show);
    // Back from the tray or from a second start: shown, restored, in front.
    void restore();
    // The person chose to leave: reported, timers stopped, window destroyed.
    void exit();
    // Timers of the table; a start of a running timer restarts it.
    void startTimer(int32_t timerId);
    void stopTimer(int32_t timerId);

    SkinLayer& skin() { return skin_; }
    UpdateThread& engine() { return engine_; }
    platform::SkinWindow* window() { return window_.get(); }
    CompanionWindow* pageWindow() { return pageWindow_.get(); }
    InstallPathBox* installPathBox() { return installPathBox_.get(); }
    ExitPrompt* exitPrompt() { return exitPrompt_.get(); }
    const MainWindowContext& context() const { return context_; }
    VHttp& versionClientForTesting() { return versionHttp_; }

    // Download fields, shared with the download controller.
    std::string versionUrlBase;
    std::string contentBase;
    float requiredGB = 2.8f;
    std::string installDir = "C:\\";
    uint64_t totalBytes = 0;
    uint64_t doneBeforeBytes = 0;
    int32_t bounceRange = 4;
    bool agreementChecked = false;
    bool giftHover = false;
    bool diskFullNotified = false;
    SkinImage* fillElement = nullptr;
    SkinImage* arrowElement = nullptr;
    SkinText* statusText = nullptr;

  private:
    bool createWindow();
    bool initialise();
    void createCompanions();
    void chooseInitialState();
    void onSkinClick(int32_t id, intptr_t lParam);
    void onClose(intptr_t lParam);
    void onCheckBox();
    void onUpdateMessage(uintptr_t code, intptr_t value);
    void onControl(uintptr_t code);
    void onTimer(int32_t timerId);
    void onRefresh();
    void trackGift(const platform::PointerEvent& event);
    void showAgeNotice();
    void setTextsVisible(std::initializer_list<int32_t> ids, bool visible);
    void setImageVisible(int32_t id, bool visible);
    void end();

    MainWindowContext context_;
    MainWindowParts& parts_;
    SkinLayer skin_;
    std::unique_ptr<platform::SkinWindow> window_;
    std::unique_ptr<platform::LoopTimers> timers_;
    std::unique_ptr<CompanionWindow> pageWindow_;
    std::unique_ptr<InstallPathBox> installPathBox_;
    std::unique_ptr<SettingsDialog> settingsDialog_;
    std::unique_ptr<ExitPrompt> exitPrompt_;
    std::unique_ptr<DownloadController> download_;
    std::unique_ptr<StatisticsTimers> statistics_;
    int32_t uiState_ = kStateReady;
    bool ended_ = false;
    VHttp versionHttp_;
    // Declared last: its worker stops before anything above goes.
    UpdateThread engine_;
};
