/*
 * Drives one update, shown on a splash window or a terminal, from the configuration worker to the
 * exit code. Worker callbacks and engine messages are posted to the desktop loop, which handles
 * them there one after another. Once the engine has started, its messages decide the result in
 * onUpdateMessage; a configuration run that ends otherwise is handled in onConfigEnded. Closing
 * leads to finish, which stops both workers, reports, replaces the updater and quits the loop.
 * create has to succeed before startUpdate is called.
 */
#include "updater/updater_window.h"

#include "base/log.h"
#include "base/parameter_mask.h"
#include "engine/channel_signature.h"
#include "platform/code_signature.h"
#include "platform/publisher_key.h"
#include "platform/terminal.h"
#include "updater/client_start.h"
#include "updater/self_replace.h"
#include "updater/updater_constants.h"

namespace {

// A refused signature ends the run with a status of its own, so that a
// script can tell an attack or a stale channel from a network failure.
int exitStatusOf(FailureStage stage) {
    // A refusal keeps its stage number as the exit status; other failures share 1, which is also
    // what a configuration that cannot be fetched gives.
    return isMetadataRefusal(stage) ? static_cast<int>(stage) : 1;
}

// An empty result means the outcome was no refusal, so onConfigEnded goes on to its other cases.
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

// How often the terminal shows the engine's readout between its messages.
constexpr std::chrono::milliseconds kStatusInterval{250};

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
                                      ? TerminalProgress::Style::kRedrawnLine
                                      : TerminalProgress::Style::kPlainLines,
                                  platform::standardErrorColumns(), terminal_);
        // The tick only posts. finished_ is tested inside the posted task, because finish may run
        // between the posting and the drawing.
        statusTicker_.emplace(kStatusInterval, [this] {
            desktop_.loop().post([this] {
                if (!finished_) {
                    showProgress();
                }
            });
        });
        return true;
    }
    splash_ = SplashWindow::create(desktop_, *this);
    return splash_ != nullptr;
}

void UpdaterWindow::startUpdate() {
    // The update itself needs no key; said now rather than by a client that
    // silently does not start once it is done.
    if (context_.settings.publisherKey.empty()) {
        logError(MAIN, "%s", platform::kNoPublisherKeyLogLine);
        desktop_.showMessageBox(kFailureCaption, platform::kNoPublisherKeyText,
                                platform::MessageIcon::kError);
    }
    // The retry listener is passed only when terminalProgress_ exists, which is why onRetryPause
    // can use it without a test. The outcome callback posts instead of acting, so that
    // onConfigEnded runs on the loop.
    configWorker_.start({context_.settings.contentServerHost, context_.updaterFolder, this,
                         [this](ConfigWorker::Outcome outcome) {
                             desktop_.loop().post([this, outcome] { onConfigEnded(outcome); });
                         },
                         context_.settings.publisherKey, context_.settings.requireSignedMetadata,
                         terminalProgress_ ? &configRetries_ : nullptr, context_.settings.caFile});
}

void UpdaterWindow::ConfigRetries::onRetryPause(uint32_t nextAttempt, uint32_t attempts,
                                                const std::string& cause, uint32_t pauseMs) {
    UpdaterWindow& window = window_;
    // The task runs after this call has returned, so the cause is captured as a copy; the window
    // is captured by reference and has to outlive the queued task.
    window.desktop_.loop().post([&window, nextAttempt, attempts, cause, pauseMs] {
        if (!window.finished_) {
            window.terminalProgress_->showRetry("config.xml", nextAttempt, attempts, cause,
                                                pauseMs);
        }
    });
}

void UpdaterWindow::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == UPDATE_MSG) {
        desktop_.loop().post([this, wParam, lParam] { onUpdateMessage(wParam, lParam); });
    }
}

void UpdaterWindow::onUpdateMessage(uintptr_t code, intptr_t value) {
    // Messages queued before finish can still arrive after it; they are dropped so that a closed
    // run neither draws nor ends a second time.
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
            ++filesFetched_;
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
    const bool started =
        startSignedProgram(clientCommandLine(context_.startParam), platform::code_role::kClient,
                           context_.settings.publisherKey, signedManifest());
    // Kept for the closing line on the terminal. The exit code is 0 in both cases, so this text is
    // what tells them apart there.
    outcome_ = started ? std::string(kClientProgramName) + " started"
                       : std::string(kClientProgramName) +
                             " not started: it lacks the publisher's signature or cannot run";
    close(0);
}

void UpdaterWindow::showFailure(intptr_t stage) {
    // A negative stage is ignored: no message is shown and the run is not closed.
    if (stage < 0) {
        return;
    }
    if (stage == kManifestNotFetched || stage == kNotAManifest) {
        desktop_.openUrl(context_.settings.newsPageUrl);
    }
    desktop_.showMessageBox(kFailureCaption, engine_.errorText(), platform::MessageIcon::kNone);
    // On the splash road the window stays open after the message, and finish waits until it is
    // destroyed.
    if (road_ == Road::kTerminal) {
        engineFailed_ = true;
        // finish prints a closing line only if this is not empty. The words themselves are not
        // printed, since engineFailed_ makes terminalOutcome build its line from the engine's own
        // error.
        outcome_ = "update failed";
        close(exitStatusOf(static_cast<FailureStage>(stage)));
    }
}

void UpdaterWindow::showProgress() {
    // create sets up either the splash or the terminal progress, so without a splash the other one
    // is there to use.
    if (splash_) {
        splash_->show(progress_);
    } else {
        terminalProgress_->show(progress_, engine_.fetchStatus());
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
            outcome_ = "the channel's signed metadata was refused (see log/update.log)";
            close(exitStatusOf(metadataFailureStage(*check)));
        }
        return;
    }
    if (road_ != Road::kTerminal) {
        return;
    }
    const std::string where = context_.settings.contentServerHost + kChannelConfigPath;
    // Success and refusals have returned by now, so what is not a failed fetch is reported as a
    // configuration without a version.
    outcome_ = outcome == ConfigWorker::Outcome::kNotFetched
                   ? "cannot fetch " + where + ": " + configWorker_.fetchFailureText()
                   : where + " names no version";
    close(1);
}

void UpdaterWindow::close(int exitCode) {
    // Stored before anything is torn down, because finish hands it to the loop and terminalOutcome
    // chooses its wording by it.
    exitCode_ = exitCode;
    if (splash_) {
        splash_->destroy();
    } else {
        finish();
    }
}

// Read after the engine has ended its run; empty when no manifest passed.
const std::vector<FileItem>* UpdaterWindow::signedManifest() const {
    // Null says that signed metadata is not required, which differs from an empty list. The
    // pointer refers to the engine's own list, so it must not be kept beyond the engine.
    return context_.settings.requireSignedMetadata ? &engine_.manifestItems() : nullptr;
}

void UpdaterWindow::onDestroy() {
    finish();
}

// The engine may be writing the delivered updater right now, so it stops
// before the replacement looks at that file.
void UpdaterWindow::finish() {
    // Makes a second call harmless, whether the end comes through close or through onDestroy.
    if (finished_) {
        return;
    }
    finished_ = true;
    // The worker's run can end in a started engine, so it is stopped first; in the other order an
    // engine could start after its stop.
    configWorker_.stop();
    engine_.stop();
    if (terminalProgress_ && !outcome_.empty()) {
        terminalProgress_->finish(terminalOutcome());
    }
    // Comes after the closing line and before quit, while the engine that holds the manifest list
    // still exists.
    replaceSelf(context_.updaterFolder, context_.settings.publisherKey, signedManifest());
    desktop_.loop().quit(exitCode_);
}

// Read once both threads have ended: the causes live in their clients.
std::string UpdaterWindow::terminalOutcome() const {
    // The leading blank belongs to the version, so that a missing one leaves no gap: version 7
    // with 12 files gives "VelaUpdate: version 7 installed, 12 files fetched; " and then outcome_,
    // and without a version "VelaUpdate: installed, ...".
    const std::string version =
        configWorker_.versionId().empty() ? std::string() : " version " + configWorker_.versionId();
    const std::string files = std::to_string(filesFetched_) + " files fetched";
    if (exitCode_ == 0) {
        return "VelaUpdate:" + version + " installed, " + files + "; " + outcome_;
    }
    if (engineFailed_) {
        // The fetch failure is preferred as the cause; when it is empty, the engine's general
        // error text takes its place.
        const std::string cause = engine_.fetchFailureText();
        return "VelaUpdate: update to" + version + " failed after " + files + ": " +
               (cause.empty() ? engine_.errorText() : cause) + "; client not started";
    }
    return "VelaUpdate: " + outcome_ + "; client not started";
}
