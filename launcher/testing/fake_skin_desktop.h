/*
 * Replaces the desktop with queues, maps and lists in which nothing happens by itself. Code under
 * test posts tasks, starts timers and opens boxes; the test then drains the loop, fires timers by
 * id and reads what was recorded. The timers objects handed out write into the desktop's own map
 * through a reference, so the desktop must outlive them.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher/testing/fake_skin_window.h"
#include "platform/skin_window.h"

// A desktop without a screen for the main window's tests: tasks wait until
// the test runs them, timers until the test fires them, and message boxes
// and opened addresses are written down.
class FakeSkinDesktop : public platform::SkinDesktop {
  public:
    class Loop : public platform::UiLoop {
      public:
        void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
        // Returns as soon as the queue is empty instead of waiting for quit; with no quit so far
        // the result is -1.
        int run() override { return runPending(); }
        // Only recorded: tasks still in the queue run all the same.
        void quit(int exitCode) override {
            quitCode = exitCode;
            quit_ = true;
        }
        int runPending() {
            while (!tasks.empty()) {
                // Taken off the queue before it runs, because a task may post others. Those go to
                // the back and run in the same call, so a task that always reposts itself would
                // keep this loop going forever.
                auto task = std::move(tasks.front());
                tasks.pop_front();
                task();
            }
            return quitCode;
        }
        bool quitRequested() const { return quit_; }

        std::deque<std::function<void()>> tasks;
        int quitCode = -1;

      private:
        bool quit_ = false;
    };

    class Timers : public platform::LoopTimers {
      public:
        explicit Timers(FakeSkinDesktop& desktop) : desktop_(desktop) {}
        void start(int id, int periodMs, Kind kind, std::function<void()> onExpiry) override {
            // Starting an id that already runs replaces its period, kind and callback.
            desktop_.timers[id] = {periodMs, kind, std::move(onExpiry)};
        }
        void stop(int id) override { desktop_.timers.erase(id); }

      private:
        FakeSkinDesktop& desktop_;
    };

    struct Timer {
        int periodMs;
        platform::LoopTimers::Kind kind;
        std::function<void()> onExpiry;
    };

    struct MessageBox {
        std::string caption;
        std::string text;
    };

    platform::UiLoop& loop() override { return loop_; }
    platform::ScreenRect workArea() override { return area; }
    std::unique_ptr<platform::LayeredWindow> createLayeredWindow(
        const std::string&, const platform::ScreenRect&, platform::LayeredWindowEvents&) override {
        return nullptr;
    }
    void showMessageBox(const std::string& caption, const std::string& text,
                        platform::MessageIcon) override {
        messageBoxes.push_back({caption, text});
    }
    bool openUrl(const std::string& url) override {
        openedUrls.push_back(url);
        return true;
    }

    std::unique_ptr<platform::SkinWindow> createSkinWindow(const std::string& title,
                                                           const platform::ScreenRect& placement,
                                                           platform::SkinWindowEvents&) override {
        auto made = std::make_unique<FakeSkinWindow>();
        made->at = placement;
        // The caller owns the window and this is only a view of it: it dangles once the caller
        // lets the window go, and a later creation overwrites it.
        window = made.get();
        windowTitle = title;
        return made;
    }

    std::unique_ptr<platform::LoopTimers> createTimers() override {
        return std::make_unique<Timers>(*this);
    }

    // Fires the timer once if it runs.
    void fire(int id) {
        const auto found = timers.find(id);
        if (found != timers.end()) {
            // Copied because the callback may stop or restart its own timer, which would destroy
            // the stored function while it runs. The entry stays in the map whatever its kind,
            // until stop removes it.
            auto onExpiry = found->second.onExpiry;
            onExpiry();
        }
    }

    Loop& fakeLoop() { return loop_; }

    platform::ScreenRect area{0, 0, 1920, 1040};
    FakeSkinWindow* window = nullptr;
    std::string windowTitle;
    std::map<int, Timer> timers;
    std::vector<MessageBox> messageBoxes;
    std::vector<std::string> openedUrls;

  private:
    Loop loop_;
};
