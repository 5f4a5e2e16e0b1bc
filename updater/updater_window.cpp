#include "updater/updater_window.h"

#include "base/log.h"
#include "engine/channel_signature.h"
#include "platform/code_signature.h"
#include "platform/terminal.h"
#include "updater/client_start.h"
#include "updater/parameter_mask.h"
#include "updater/self_replace.h"
#include "updater/updater_constants.h"

namespace {

// A refused signature ends the run with a status of its own, so that a
// script can tell an attack or a stale channel from a network failure.
int exitStatusOf(FailureStage stage) {
    return stage >= kMetadataUnsigned ? static_cast<int>(stage) : 1;
}

std::optional<MetadataCheck> refusalOf(ConfigWorker::Outcome outcome) {
    switch (outcome) {
        case ConfigWorker::Outcome::kUnsigned:
            return MetadataCheck::kUnsigned;
        case ConfigWorker::Outcome::kReplayed:
            return MetadataCheck::kReplayed;
        case ConfigWorker::Outcome::kExpired:
            return MetadataCheck::kExpired;
        default:
            return std::nullopt;
    }
}

}  // namespace

UpdaterWindow::UpdaterWindow(platform::Desktop& desktop, Road road, UpdaterContext context,
                             std::unique_ptr<platform::SingleInstanceLock> instance,
                             TerminalProgress::Writer terminal)
    : desktop_(desktop),
      road_(road),
      context_(std::move(context)),
      instance_(std::move(instance)),
      terminal_(std::move(terminal)) {}

bool UpdaterWindow::create() {
    if (road_ == Road::kTerminal) {
        terminalProgress_.emplace(platform::standardErrorIsTerminal()
                                      ? TerminalProgress::Style::kRedrawnBars
                                      : TerminalProgress::Style::kPlainLines,
                                  terminal_);
        return true;
    }
    splash_ = SplashWindow::create(desktop_, *this);
    return splash_ != nullptr;
}

void UpdaterWindow::startUpdate() {
    configWorker_.start({context_.settings.contentServerHost, context_.updaterFolder, this,
                         [this](ConfigWorker::Outcome outcome) {
                             desktop_.loop().post([this, outcome] { onConfigEnded(outcome); });
                         },
                         context_.settings.publisherKey, context_.settings.requireSignedMetadata});
}

void UpdaterWindow::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == UPDATE_MSG) {
        desktop_.loop().post([this, wParam, lParam] { onUpdateMessage(wParam, lParam); });
    }
}

void UpdaterWindow::onUpdateMessage(uintptr_t code, intptr_t value) {
    if (finished_) {
        return;
    }
    switch (code) {
        case kUpdateDone:
            succeed();
            break;
        case kUpdateFailed:
            showFailure(value);
            break;
        case kUpdateItem:
            progress_.startFile(static_cast<int32_t>(value));
            showProgress();
            break;
        case kUpdatePercent:
            progress_.setFilePercent(static_cast<int32_t>(value));
            showProgress();
            break;
    }
}

// The lock goes first, so that an updater the client starts may run.
void UpdaterWindow::succeed() {
    instance_.reset();
    logError(MAIN, "New Param: %s", maskSecretParameters(context_.startParam).c_str());
    startSignedProgram(clientCommandLine(context_.startParam), platform::code_role::kClient,
                       context_.settings.publisherKey, signedManifest());
    close(0);
}

void UpdaterWindow::showFailure(intptr_t stage) {
    if (stage < 0) {
        return;
    }
    if (stage == kManifestNotFetched || stage == kNotAManifest) {
        desktop_.openUrl(context_.settings.newsPageUrl);
    }
    desktop_.showMessageBox(kFailureCaption, engine_.errorText(), platform::MessageIcon::kNone);
    if (road_ == Road::kTerminal) {
        close(exitStatusOf(static_cast<FailureStage>(stage)));
    }
}

void UpdaterWindow::showProgress() {
    if (splash_) {
        splash_->show(progress_);
    } else {
        terminalProgress_->show(progress_);
    }
}

// With a screen, a run that cannot start leaves the splash for the person to
// close; without one, nobody would ever close it.
void UpdaterWindow::onConfigEnded(ConfigWorker::Outcome outcome) {
    if (outcome == ConfigWorker::Outcome::kEngineStarted) {
        return;
    }
    if (const auto check = refusalOf(outcome)) {
        desktop_.showMessageBox(kFailureCaption, metadataRefusalText(*check),
                                platform::MessageIcon::kNone);
        if (road_ == Road::kTerminal) {
            close(exitStatusOf(metadataFailureStage(*check)));
        }
        return;
    }
    if (road_ != Road::kTerminal) {
        return;
    }
    const std::string where = context_.settings.contentServerHost + kChannelConfigPath;
    terminal_(outcome == ConfigWorker::Outcome::kNotFetched
                  ? "VelaUpdate: cannot fetch " + where + "\n"
                  : "VelaUpdate: " + where + " names no version\n");
    close(1);
}

void UpdaterWindow::close(int exitCode) {
    exitCode_ = exitCode;
    if (splash_) {
        splash_->destroy();
    } else {
        finish();
    }
}

// Read after the engine has ended its run; empty when no manifest passed.
const std::vector<FileItem>* UpdaterWindow::signedManifest() const {
    return context_.settings.requireSignedMetadata ? &engine_.manifestItems() : nullptr;
}

void UpdaterWindow::onDestroy() {
    finish();
}

// The engine may be writing the delivered updater right now, so it stops
// before the replacement looks at that file.
void UpdaterWindow::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    configWorker_.stop();
    engine_.stop();
    replaceSelf(context_.updaterFolder, context_.settings.publisherKey, signedManifest());
    desktop_.loop().quit(exitCode_);
}
