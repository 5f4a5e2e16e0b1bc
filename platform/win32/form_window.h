#pragma once

#include <windows.h>

#include <functional>
#include <string>

// A small dialog-like window laid out in code: a caption, child controls
// with the desktop's message font, Tab between them, Enter for OK and
// Escape for Cancel. Loop thread only.
namespace platform::win32 {

class FormWindow {
  public:
    // width x height is the client area, centred on the primary screen.
    FormWindow(const std::string& caption, int width, int height);
    ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    HWND handle() const { return window_; }
    // A child control of a system class ("BUTTON", "EDIT", ...).
    HWND add(const wchar_t* windowClass, const std::string& text, DWORD style, int id, int x, int y,
             int width, int height);
    std::string textOf(int id) const;
    void setText(int id, const std::string& text);
    bool checked(int id) const;
    void setChecked(int id, bool on);
    void enable(int id, bool on);

    // Told the command (control id and notification) of a child control;
    // IDOK and IDCANCEL also for Enter, Escape and the close box.
    std::function<void(int id, int notification)> onCommand;
    // Told the notifications (WM_NOTIFY) of child controls.
    std::function<void(NMHDR& header)> onNotify;

    void show();
    void hide();
    // Shows the window and returns when stopModal() is called.
    void runModal();
    void stopModal() { modal_ = false; }

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    bool modal_ = false;
};

}  // namespace platform::win32
