/*
 * Provides a Desktop for running without a screen: windows are not created, while message boxes
 * and web addresses are written to stderr. Its QueueLoop runs posted tasks one at a time, in
 * posting order, on the thread that called run(). The mutex guards the queue and the quit state,
 * so tasks may be posted from other threads.
 */
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/desktop.h"
#include "platform/failure_report.h"
#include "platform/open_url.h"

namespace platform {

namespace {

class QueueLoop : public UiLoop {
  public:
    void post(std::function<void()> task) override {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    }

    int run() override {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The condition is tested before sleeping, so tasks posted before run() are not
                // missed, and a spurious wake-up just waits again.
                ready_.wait(lock, [this] { return quitting_ || !tasks_.empty(); });
                // Quitting wins over waiting tasks; they stay queued, and the cleared flag lets a
                // later run() carry on with them.
                if (quitting_) {
                    quitting_ = false;
                    return exitCode_;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs with the mutex released, because a task may itself call post() or quit(), which
            // lock it.
            task();
        }
    }

    void quit(int exitCode) override {
        std::lock_guard<std::mutex> lock(mutex_);
        quitting_ = true;
        exitCode_ = exitCode;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool quitting_ = false;
    int exitCode_ = 0;
};

class HeadlessDesktop : public Desktop {
  public:
    UiLoop& loop() override { return loop_; }
    ScreenRect workArea() override { return {0, 0, 0, 0}; }

    std::unique_ptr<LayeredWindow> createLayeredWindow(const std::string&, const ScreenRect&,
                                                       LayeredWindowEvents&) override {
        return nullptr;
    }

    void showMessageBox(const std::string& caption, const std::string& text, MessageIcon) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }

    // Nobody could see a browser, so the address goes where the person is.
    bool openUrl(const std::string& url) override {
        if (!isWebUrl(url)) {
            reportFailure("Refused to open " + url);
            return false;
        }
        std::fprintf(stderr, "%s\n", url.c_str());
        return true;
    }

  private:
    QueueLoop loop_;
};

}  // namespace

std::unique_ptr<Desktop> createHeadlessDesktop() {
    return std::make_unique<HeadlessDesktop>();
}

}  // namespace platform
