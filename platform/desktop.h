#pragma once

#include <memory>
#include <string>

#include "platform/picture.h"
#include "platform/ui_loop.h"

namespace platform {

struct ScreenRect {
    int x;
    int y;
    int width;
    int height;
};

// Told on the loop thread.
class LayeredWindowEvents {
  public:
    // The window is going, closed by the person or by destroy(); told once.
    virtual void onDestroy() = 0;

  protected:
    ~LayeredWindowEvents() = default;
};

// A frameless window that shows nothing but its picture, with per-pixel
// alpha: where the picture is transparent, the desktop shows through. It has
// no close button and cannot be dragged; the desktop's close key closes it.
// Loop thread only.
class LayeredWindow {
  public:
    virtual ~LayeredWindow() = default;
    // Shows the picture (window-sized) from now on; a later change to it
    // needs another present.
    virtual void present(const MemoryPicture& picture) = 0;
    virtual void destroy() = 0;
};

enum class MessageIcon { kNone, kError };

// A windowing system: its loop, its windows and its message boxes.
class Desktop {
  public:
    virtual ~Desktop() = default;

    virtual UiLoop& loop() = 0;
    // The primary screen's work area (all zero without a screen).
    virtual ScreenRect workArea() = 0;
    // The work area of the monitor that shows the point (x, y), or of the
    // one nearest to it; a desktop of one monitor has only the primary one's.
    virtual ScreenRect workAreaAt(int /*x*/, int /*y*/) { return workArea(); }
    // Shown at once; empty when it cannot be made.
    virtual std::unique_ptr<LayeredWindow> createLayeredWindow(const std::string& title,
                                                               const ScreenRect& placement,
                                                               LayeredWindowEvents& events) = 0;
    // Returns when the person has dismissed it.
    virtual void showMessageBox(const std::string& caption, const std::string& text,
                                MessageIcon icon) = 0;
    // Web addresses only (see open_url.h).
    virtual bool openUrl(const std::string& url) = 0;
};

// Without a screen: no windows, message boxes and addresses go to standard
// error, the loop is a plain task queue.
std::unique_ptr<Desktop> createHeadlessDesktop();

}  // namespace platform
