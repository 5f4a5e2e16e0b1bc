#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"

// A layered window that draws its own controls: it hears the pointer, sets
// its cursor, moves, hides and shows itself. The program's skin turns the
// pointer events into hover, press and click.
namespace platform {

struct PointerEvent {
    enum class Kind { kMove, kPress, kRelease, kLeave };
    Kind kind;
    // In window pixels; for kLeave where the pointer left.
    int x;
    int y;
    // The same point on the screen.
    int screenX;
    int screenY;
};

enum class CursorShape { kArrow, kHand };

// Told on the loop thread. Between a press and its release the window hears
// every move and the release, wherever the pointer goes.
class SkinWindowEvents : public LayeredWindowEvents {
  public:
    // Primary button only.
    virtual void onPointer(const PointerEvent& event) = 0;
    // The window's top-left corner moved to (x, y) on the screen.
    virtual void onMoved(int x, int y) = 0;

  protected:
    ~SkinWindowEvents() = default;
};

// Made hidden; the desktop's close key does not close it (the program
// decides when its window goes). Loop thread only.
class SkinWindow : public LayeredWindow {
  public:
    virtual void setCursor(CursorShape shape) = 0;
    virtual void setIcon(const Picture& icon) = 0;
    // Where the window is on the screen.
    virtual ScreenRect frame() const = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void minimize() = 0;
    // Shown, restored from the task bar and in front of the others.
    virtual void raise() = 0;
};

// Timers of the loop thread; each id runs at most once at a time, and a
// start for an id that runs replaces it. Callbacks run on the loop thread.
class LoopTimers {
  public:
    enum class Kind { kRepeating, kOnce };
    virtual ~LoopTimers() = default;
    virtual void start(int id, int periodMs, Kind kind, std::function<void()> onExpiry) = 0;
    virtual void stop(int id) = 0;
};

// A desktop on which skinned windows can be made.
class SkinDesktop : public Desktop {
  public:
    // Empty when it cannot be made.
    virtual std::unique_ptr<SkinWindow> createSkinWindow(const std::string& title,
                                                         const ScreenRect& placement,
                                                         SkinWindowEvents& events) = 0;
    virtual std::unique_ptr<LoopTimers> createTimers() = 0;
};

}  // namespace platform
