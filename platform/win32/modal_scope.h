#pragma once

#include <windows.h>

#include <vector>

// A modal window on the loop thread: while one is up, every other visible
// window of the thread is disabled, so it takes no pointer input, and input
// that would start the program's work (a skin click, a tray menu choice)
// is dropped even when it arrives as a posted message, since the modal
// window's own loop dispatches it. Loop thread only.
namespace platform::win32 {

class ModalScope {
  public:
    // modal: the window that stays enabled (null for a system message box,
    // which keeps its own).
    explicit ModalScope(HWND modal);
    // The others are enabled again before the modal window goes, so the
    // system hands the activation back to them.
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    static bool active();

  private:
    std::vector<HWND> disabled_;
};

}  // namespace platform::win32
