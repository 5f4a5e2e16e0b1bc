#include "launcher/download/download_controller.h"

#include "base/log.h"
#include "base/paths.h"
#include "engine/update_messages.h"
#include "launcher/app/string_table.h"
#include "launcher/download/disk_check.h"
#include "launcher/download/progress_texts.h"
#include "launcher/ui/main_window_layout.h"
#include "platform/files.h"

namespace {

constexpr char kCaption[] = "提示";
constexpr char kDiskFullText[] = "磁盘空间不足，请预留足够的空间！";
constexpr char kNoVersionText[] = "网络连接错误，请恢复网络后重新启动下载器！";
constexpr char kFolderGoneText[] = "文件夹不存在或已被移除，请您重新下载！";
constexpr uint32_t kStringChooseFolder = 140;
constexpr uint32_t kStringAgreement = 145;

struct AddedImage {
    int32_t id;
    int32_t picture;
    SkinRect rect;
};
constexpr AddedImage kArrowBase{kArrowBaseImage, 203, {640, 446, 658, 452}};
constexpr AddedImage kArrow{kArrowImage, 202, {644, 436, 654, 447}};

}  // namespace

CDownloadController::CDownloadController(CVelaLauncherDlg& window, DownloadServices services)
    : window_(window), services_(std::move(services)) {}

bool CDownloadController::checkDiskSpace(uint64_t doneBytes) {
    if (window_.installDir.empty()) {
        return false;
    }
    return diskHoldsRest(services_.freeBytes(window_.installDir), window_.requiredGB, doneBytes);
}

void CDownloadController::onBigButton(int32_t id) {
    switch (id) {
        case kDownloadButton:
            downloadNow();
            break;
        case kPauseButton:
            pause();
            break;
        case kContinueButton:
            resume();
            break;
        case kStartGameButton:
            startGame();
            break;
    }
}

void CDownloadController::downloadNow() {
    if (window_.installDir.empty()) {
        tell(launcherString(kStringChooseFolder));
        return;
    }
    if (!checkDiskSpace(0)) {
        tell(kDiskFullText);
        return;
    }
    if (!window_.agreementChecked) {
        tell(launcherString(kStringAgreement));
        return;
    }
    if (window_.versionUrlBase.empty()) {
        tell(kNoVersionText);
        return;
    }
    window_.context().reportEvent("completeRes_download", "");
    window_.startTimer(TIMER_PROGRESS_EVENT);
    window_.startTimer(TIMER_SPEED_EVENT);
    // The folder offered by default may not exist yet.
    makeDirs(window_.installDir);
    UpdateThread& engine = window_.engine();
    engine.setWindow(&window_);
    engine.setLocalRoot(window_.installDir);
    engine.setVariantSupport(VariantSupport::kOn);
    engine.start();
    window_.context().edition.saveInstallDir(window_.installDir);
    if (InstallPathBox* box = window_.installPathBox()) {
        box->hide();
    }
    window_.setUiState(kStateDownloading);
}

void CDownloadController::pause() {
    TransferPacer& transfers = window_.engine().transfers();
    window_.doneBeforeBytes += transfers.readout().bytes;
    transfers.setPaused(true);
    window_.setUiState(kStatePaused);
    window_.context().reportEvent("completeRes_pause", "");
    window_.startTimer(TIMER_PAUSE_EVENT);
}

// The engine's own record is written only between items, so the folder
// itself is what tells that the person removed it.
void CDownloadController::resume() {
    if (!platform::isDirectory(window_.installDir)) {
        tell(kFolderGoneText);
        return;
    }
    if (!checkDiskSpace(doneBytes())) {
        tell(kDiskFullText);
        return;
    }
    window_.diskFullNotified = false;
    // Whatever the readout counted while paused is dropped with it.
    window_.engine().transfers().setPaused(false);
    if (failure_) {
        restart();
    }
    window_.setUiState(kStateDownloading);
    window_.startTimer(TIMER_PROGRESS_EVENT);
}

// The new run counts afresh what the folder holds, what the last run left
// staged among it. Until it knows the package's size the status line stays
// empty.
void CDownloadController::restart() {
    failure_.reset();
    setText(kSpeedText, "");
    firstPresentCount_ = true;
    window_.doneBeforeBytes = 0;
    UpdateThread& engine = window_.engine();
    engine.transfers().restartReadout();
    engine.start();
}

// Held as a pause is, so that continue is the one way on; the speed readout
// and the time left stand at nothing until then. The first failure of a run
// is its cause: what its stop reports after it is not.
void CDownloadController::onFailure(intptr_t stage) {
    const int32_t state = window_.uiState();
    if (failure_ || (state != kStateDownloading && state != kStatePaused)) {
        return;
    }
    UpdateThread& engine = window_.engine();
    failure_ = downloadFailureOf(stage, engine.fetchFault());
    log(MAIN, ERR, "Download stopped at stage %d", static_cast<int32_t>(stage));
    // A run may go on after it reported a failure (an archive it could not
    // fetch does not end it); it ends here, so that continue starts the only
    // one.
    engine.stop();
    window_.doneBeforeBytes += engine.transfers().readout().bytes;
    engine.transfers().setPaused(true);
    window_.setUiState(kStatePaused);
    setText(kSpeedText, downloadFailureText(*failure_));
}

void CDownloadController::startGame() {
    if (!window_.agreementChecked) {
        tell(launcherString(kStringAgreement));
        return;
    }
    CChannelBase& edition = window_.context().edition;
    const std::string command = edition.installedClientPath();
    log(MAIN, INFO, "===dtParam:%s", command.c_str());
    if (command.empty() || !services_.startGame(command)) {
        services_.startInstaller(edition.loadInstallDir());
    }
    window_.exit();
}

void CDownloadController::onUpdateMessage(uintptr_t code, intptr_t value) {
    if (code == kUpdateTotalKB) {
        onPackageSize(value);
    } else if (code == kUpdatePresentKB) {
        onPresent(value);
    } else if (code == kUpdateDone) {
        onComplete();
    } else if (code == kUpdateFailed) {
        onFailure(value);
    }
}

void CDownloadController::onPackageSize(intptr_t kib) {
    window_.totalBytes =
        static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(kib))) * 1024;
    showProgressBar();
}

void CDownloadController::showProgressBar() {
    SkinLayer& skin = window_.skin();
    if (SkinImage* track = skin.findImage(kProgressTrackImage)) {
        track->visible = true;
    }
    if (SkinImage* fill = skin.findImage(kProgressFillImage)) {
        fill->rect.right = fill->rect.left;
        fill->visible = true;
        window_.fillElement = fill;
    }
    for (const AddedImage& added : {kArrowBase, kArrow}) {
        if (!skin.findImage(added.id)) {
            skin.addImage(added.rect, added.picture, added.id);
        }
    }
    window_.arrowElement = skin.findImage(kArrowImage);
    for (SkinText& text : skin.texts()) {
        if (text.id == kSpeedText) {
            window_.statusText = &text;
        }
    }
}

void CDownloadController::onPresent(intptr_t kib) {
    if (!firstPresentCount_) {
        return;
    }
    firstPresentCount_ = false;
    window_.doneBeforeBytes =
        static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(kib))) * 1024;
}

void CDownloadController::onComplete() {
    window_.setUiState(kStateComplete);
    window_.context().reportEvent("completeRes_downloadComplete", "");
    window_.stopTimer(TIMER_SPEED_EVENT);
    window_.startTimer(TIMER_FINAL_SPEED_EVENT);
    CChannelBase& edition = window_.context().edition;
    edition.setDownloadComplete(true);
    services_.startInstaller(edition.loadInstallDir());
    // Auto-run only matters while a download can still be resumed.
    if (ExitPrompt* prompt = window_.exitPrompt()) {
        prompt->setAutoRun(false);
    }
    if (platform::SkinWindow* shown = window_.window()) {
        shown->minimize();
    }
}

void CDownloadController::applySpeedLimit() {
    TransferPacer& transfers = window_.engine().transfers();
    window_.doneBeforeBytes += transfers.readout().bytes;
    const uint32_t limitKB = services_.speedLimitKB();
    transfers.setLimit(limitKB * 1024);
    transfers.restartReadout();
    if (limitKB != 0) {
        window_.context().reportEvent("completeRes_downloadSpd", "");
    }
    log(MAIN, INFO, "_downloadSize:%d", static_cast<int32_t>(window_.doneBeforeBytes));
}

uint64_t CDownloadController::doneBytes() {
    return window_.doneBeforeBytes + window_.engine().transfers().readout().bytes;
}

void CDownloadController::refreshProgress() {
    const uint64_t done = doneBytes();
    const int32_t readRate = window_.engine().transfers().readout().kibPerSecond;
    const uint32_t rate = readRate > 0 ? static_cast<uint32_t>(readRate) : 0;
    if (SkinImage* fill = window_.fillElement) {
        // Only a running download can fill the disk; a finished one needs
        // nothing more.
        if (window_.uiState() == kStateDownloading && !window_.diskFullNotified &&
            !checkDiskSpace(done)) {
            window_.diskFullNotified = true;
            pause();
            tell(kDiskFullText);
        }
        // Once complete the bar stays whole, whatever the readout lost to pauses.
        const float fraction = window_.uiState() == kStateComplete
                                   ? 1.0f
                                   : shownFraction(progressFraction(done, window_.totalBytes));
        const int32_t pictureWidth = fill->image ? fill->image->width() : fill->rect.width();
        fill->rect.right = fillRightEdge(fill->rect.left, pictureWidth, fraction);
        setText(kPercentText, percentText(fraction));
    }
    if (SkinText* status = window_.statusText) {
        const bool paused = window_.uiState() == kStatePaused;
        status->text = failure_ ? downloadFailureText(*failure_) : speedText(rate, paused);
        const int32_t seconds = remainingSeconds(done, window_.totalBytes, paused ? 0 : rate);
        setText(kSizesText, sizesText(done, window_.totalBytes, seconds));
    }
}

void CDownloadController::setText(int32_t id, const std::string& text) {
    for (SkinText& shown : window_.skin().texts()) {
        if (shown.id == id) {
            shown.text = text;
        }
    }
}

void CDownloadController::tell(const std::string& text) {
    window_.context().desktop.showMessageBox(kCaption, text, platform::MessageIcon::kNone);
}
