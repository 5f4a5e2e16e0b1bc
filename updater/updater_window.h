#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/deployment_settings.h"
#include "engine/update_thread.h"
#include "platform/desktop.h"
#include "platform/single_instance.h"
#include "platform/window_post.h"
#include "updater/config_worker.h"
#include "updater/splash_window.h"
#include "updater/status_ticker.h"
#include "updater/terminal_progress.h"

// What the entry hands the window; fixed from then on.
struct UpdaterContext {
    std::string updaterFolder;  // ends with a separator
    std::string startParam;
    DeploymentSettings settings;
};

// The updater's window and everything it drives: the engine's messages are
// handled here, on the loop thread. Two roads: with a screen, the splash
// shows the run and stays after a failure until the person closes it;
// without one, progress goes to standard error and the run ends by itself,
// with exit code 1 when it failed.
class UpdaterWindow : public platform::PostTarget, public platform::LayeredWindowEvents {
  public:
    enum class Road { kSplash, kTerminal };

    UpdaterWindow(platform::Desktop& desktop, Road road, UpdaterContext context,
                  std::unique_ptr<platform::SingleInstanceLock> instance,
                  TerminalProgress::Writer terminal);

    // Makes the splash on its road; false when it cannot be made.
    bool create();
    // Starts the configuration worker, which starts the engine.
    void startUpdate();

    // Any thread: the engine's messages come through here.
    void post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // The splash is going, by our close or the person's.
    void onDestroy() override;

    const SplashWindow* splashForTesting() const { return splash_.get(); }
    UpdateThread& engineForTesting() { return engine_; }

  private:
    // Carries the configuration fetch's retries to the terminal.
    class ConfigRetries : public IHttpCallback {
      public:
        explicit ConfigRetries(UpdaterWindow& window) : window_(window) {}
        void onProgress(int32_t) override {}
        void onRetryPause(uint32_t nextAttempt, uint32_t attempts, const std::string& cause,
                          uint32_t pauseMs) override;

      private:
        UpdaterWindow& window_;
    };

    void onUpdateMessage(uintptr_t code, intptr_t value);
    void succeed();
    void showFailure(intptr_t stage);
    void showProgress();
    void onConfigEnded(ConfigWorker::Outcome outcome);
    const std::vector<FileItem>* signedManifest() const;
    void close(int exitCode);
    void finish();
    std::string terminalOutcome() const;

    platform::Desktop& desktop_;
    const Road road_;
    const UpdaterContext context_;
    std::unique_ptr<platform::SingleInstanceLock> instance_;
    TerminalProgress::Writer terminal_;
    std::optional<TerminalProgress> terminalProgress_;
    std::unique_ptr<SplashWindow> splash_;
    UpdateProgress progress_;
    ConfigRetries configRetries_{*this};
    // For the terminal's last line.
    uint32_t filesFetched_ = 0;
    std::string outcome_;
    bool engineFailed_ = false;
    int exitCode_ = 0;
    bool finished_ = false;
    // Declared last: both are stopped before anything above goes.
    UpdateThread engine_;
    ConfigWorker configWorker_{engine_};
    // On the terminal road: redraws the engine's readout between its
    // messages, so a retry or a slow item shows. Stopped first.
    std::optional<StatusTicker> statusTicker_;
};
