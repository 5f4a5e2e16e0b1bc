#pragma once

#include <cstdint>

// Messages from worker threads to a window. Workers never touch a window;
// they post to it, and the window's own thread handles the message later.
namespace platform {

// The first message number free for a program's own messages (the Windows
// WM_USER value, so message numbers read the same on every system).
constexpr uint32_t kUserMessageBase = 0x400;

// A window that any thread may post to. A backend queues the message for the
// window's thread and returns at once; it never runs window code on the
// posting thread and never waits for the window.
class PostTarget {
  public:
    virtual void post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

  protected:
    ~PostTarget() = default;
};

}  // namespace platform
