#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/page_view.h"

// Page windows without a screen or a web engine: each view only records what
// it was told, and the page's side (a finished load, a script call, an
// alert, a new window) is played by whoever holds the maker.
namespace platform {

class HeadlessPageView : public PageView {
  public:
    explicit HeadlessPageView(PageViewEvents& events) : events_(events) {}

    void place(const ScreenRect& rect) override { this->rect = rect; }
    void navigate(const std::string& url) override { urls.push_back(url); }
    void setSilent(bool silent) override { this->silent = silent; }
    void show() override { shown = true; }
    void hide() override { shown = false; }

    // The page's side; script runs in the document last navigated to.
    void completeDocument() { events_.onDocumentComplete(); }
    std::optional<bool> callScript(const std::string& member,
                                   const std::vector<std::string>& arguments) {
        const std::vector<std::string> members = events_.scriptMembers();
        const bool reachable = !urls.empty() && events_.allowsScript(urls.back());
        return reachable && std::find(members.begin(), members.end(), member) != members.end()
                   ? events_.onScriptCall(member, arguments)
                   : std::nullopt;
    }
    void alert(const std::string& text) { events_.onPageMessage(text); }
    void openNewWindow(const std::string& url) { events_.onNewWindow(url); }

    ScreenRect rect{0, 0, 0, 0};
    std::vector<std::string> urls;
    bool silent = false;
    bool shown = false;

  private:
    PageViewEvents& events_;
};

class HeadlessPageWindow : public PageWindow {
  public:
    explicit HeadlessPageWindow(const ScreenRect& frame) : frame(frame) {}

    std::unique_ptr<PageView> createView(PageViewEvents& events) override {
        auto view = std::make_unique<HeadlessPageView>(events);
        views.push_back(view.get());
        return view;
    }
    void moveTo(int x, int y) override {
        frame.x = x;
        frame.y = y;
    }
    void show() override { shown = true; }
    void hide() override { shown = false; }

    ScreenRect frame;
    bool shown = false;
    // In the order made; each valid while its view lives.
    std::vector<HeadlessPageView*> views;
};

class HeadlessPageWindowMaker : public PageWindowMaker {
  public:
    std::unique_ptr<PageWindow> createPageWindow(SkinWindow& owner) override {
        auto window = std::make_unique<HeadlessPageWindow>(owner.frame());
        windows.push_back(window.get());
        return window;
    }

    // In the order made; each valid while its window lives.
    std::vector<HeadlessPageWindow*> windows;
};

}  // namespace platform
