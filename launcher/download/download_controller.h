#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "launcher/download/download_failure.h"
#include "launcher/ui/main_window.h"
#include "launcher/ui/main_window_parts.h"

// What the controller asks of the system, replaceable in tests.
struct DownloadServices {
    // Free bytes of the disk that holds, or would hold, a folder.
    std::function<std::optional<uint64_t>(const std::string& folder)> freeBytes;
    // Starts the installed game's launcher at path when signed for its role.
    std::function<bool(const std::string& path)> startGame;
    // Starts the downloaded installer when signed; where it is looked for
    // depends on the stored install folder.
    std::function<bool(const std::string& storedFolder)> startInstaller;
    // The person's limit in KiB/s, 0 for none, as the dialogs left it.
    std::function<uint32_t()> speedLimitKB;
};

// The full-client download behind the main window's big buttons: checks the
// folder, the disk and the agreement, starts the engine on the install folder
// and pauses, continues and limits it through the engine's one pacer of all
// item transfers (so a pause holds every connection and the rate shown is
// their sum), turns the engine's counts into the progress texts, and on
// completion starts the installer. A run the engine gave up on leaves the
// download paused with the cause in the status line; continue starts a new
// run, which takes up what the last one left. Loop thread only.
class CDownloadController : public DownloadController {
  public:
    CDownloadController(CVelaLauncherDlg& window, DownloadServices services);

    void onBigButton(int32_t id) override;
    void onUpdateMessage(uintptr_t code, intptr_t value) override;
    void refreshProgress() override;
    void applySpeedLimit() override;

    // Whether the rest of the package fits on the install folder's disk once
    // done bytes are in place.
    bool checkDiskSpace(uint64_t doneBytes);

  private:
    void downloadNow();
    void pause();
    void resume();
    void restart();
    void onFailure(intptr_t stage);
    void startGame();
    void onPackageSize(intptr_t kib);
    void onPresent(intptr_t kib);
    void onComplete();
    void showProgressBar();
    void setText(int32_t id, const std::string& text);
    void tell(const std::string& text);
    uint64_t doneBytes();

    CVelaLauncherDlg& window_;
    DownloadServices services_;
    // Only the engine's first count of what is present is the starting
    // point; later ones come after each archive and are already counted.
    bool firstPresentCount_ = true;
    // Why the engine's last run ended early, until a new one starts.
    std::optional<DownloadFailure> failure_;
};
