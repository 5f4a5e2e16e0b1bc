#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/skin_window.h"

// Web pages shown over a program's own window, in the system's web engine.
// A page window is a borderless, see-through layer over its owner window:
// only what its pages draw shows, and only the views' rectangles take
// pointer input, so the owner's controls around them still answer clicks.
// It stays over its owner wherever the owner goes (moved, minimised,
// restored, raised), is no window of its own on the task bar, and its pages
// take the keyboard when clicked. Each view starts hidden. Loop thread only.
namespace platform {

// Told on the loop thread.
class PageViewEvents {
  public:
    // The page and its frames have loaded.
    virtual void onDocumentComplete() = 0;
    // Page script called window.external.<member>(arguments...), texts in
    // UTF-8 and in the order the script wrote them. The answer is what the
    // script gets back; nothing means undefined.
    virtual std::optional<bool> onScriptCall(const std::string& member,
                                             const std::vector<std::string>& arguments) = 0;
    // The members window.external has; read once when the view is made, so
    // they exist before a page's own scripts run.
    virtual std::vector<std::string> scriptMembers() = 0;
    // Those of scriptMembers() that pages read to learn where they run and
    // whose calls do nothing. Where script cannot have a member that both
    // reads as true and can be called, these read as true and the others
    // are methods.
    virtual std::vector<std::string> scriptProbes() = 0;
    // Whether the top-level document at documentUrl may reach
    // window.external. A view asks before every call it forwards; documents
    // in frames never reach it.
    virtual bool allowsScript(const std::string& documentUrl) = 0;
    // The page's alert, confirm or prompt text; the engine shows no box of
    // its own.
    virtual void onPageMessage(const std::string& text) = 0;
    // The page asked for a new window (a link's target, window.open) at url;
    // none opens in the view.
    virtual void onNewWindow(const std::string& url) = 0;

  protected:
    ~PageViewEvents() = default;
};

class PageView {
  public:
    virtual ~PageView() = default;
    // In the page window's pixels.
    virtual void place(const ScreenRect& rect) = 0;
    virtual void navigate(const std::string& url) = 0;
    // A silent view shows no dialogs of the engine (script errors and the like).
    virtual void setSilent(bool silent) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

class PageWindow {
  public:
    virtual ~PageWindow() = default;
    // The view lives no longer than this window; events outlive the view.
    virtual std::unique_ptr<PageView> createView(PageViewEvents& events) = 0;
    // Screen position of its top-left corner, told whenever the owner
    // moves; a backend whose page window goes with its owner by itself
    // ignores it.
    virtual void moveTo(int x, int y) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

// The proxy of the pages' own requests.
struct PageProxy {
    enum class Mode {
        kSystem,  // as the system's settings say (on Linux, GIO's: http_proxy and its kin)
        kNone,
        kNamed,
    };
    Mode mode = Mode::kSystem;
    // kNamed: "http://[user:password@]host:port", the credentials
    // percent-encoded; never to be logged.
    std::string url;
};

// Makes page windows over an owner window; empty when the engine is missing.
class PageWindowMaker {
  public:
    virtual ~PageWindowMaker() = default;
    // For every page from now on. An engine that cannot be told keeps the
    // system's proxy.
    virtual void useProxy(const PageProxy& /*proxy*/) {}
    // Covers the owner's frame; lives no longer than the owner's object.
    virtual std::unique_ptr<PageWindow> createPageWindow(SkinWindow& owner) = 0;
};

}  // namespace platform
