/*
 * Keeps an icon in the notification area and turns clicks on it into calls on TrayIconEvents.
 * createTrayIcon registers the window class, then the icon object makes a hidden window and stores
 * its own address there, which trayProcedure uses to hand messages to handle. A left double click
 * asks for a restore; a right press opens the menu, whose one command asks for exit. The events
 * object is held by reference and must outlive the icon.
 */
#include <windows.h>
// The shell's calls after the Windows types.
#include <shellapi.h>

#include <cwchar>

#include "platform/win32/control_windows_win32.h"
#include "platform/win32/gdiplus_picture.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kTrayClass[] = L"VelaTrayIcon";
constexpr UINT kTrayIconId = 128;
// The tray's callback message, as the launcher has always used it.
constexpr UINT kTrayMessage = WM_USER + 300;
constexpr UINT kExitCommand = 1026;

// The icon in the notification area, its messages heard by a hidden window
// of its own. When the shell restarts (a new task bar) it is added again.
class Win32TrayIcon : public TrayIcon {
  public:
    Win32TrayIcon(const TrayIconSetup& setup, TrayIconEvents& events)
        : events_(events),
          exitLabel_(widen(setup.exitLabel)),
          taskbarCreated_(::RegisterWindowMessageW(L"TaskbarCreated")) {
        // A top-level window, never shown: a message-only window would not get the shell's
        // TaskbarCreated broadcast. If it cannot be made, shown_ stays false and the destructor
        // has no icon to withdraw.
        window_ = ::CreateWindowExW(0, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        if (!window_) {
            return;
        }
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        icon_ = setup.icon ? iconOf(*setup.icon) : nullptr;
        data_.cbSize = sizeof data_;
        data_.hWnd = window_;
        data_.uID = kTrayIconId;
        data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data_.uCallbackMessage = kTrayMessage;
        // The stock icon is shared and must not be destroyed, so it goes into data_ alone; icon_
        // stays null and the destructor leaves it.
        data_.hIcon =
            icon_ ? icon_ : ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
        // The tip holds 127 characters.
        std::wcsncpy(data_.szTip, widen(setup.title).c_str(), 127);
        shown_ = ::Shell_NotifyIconW(NIM_ADD, &data_) != 0;
    }

    ~Win32TrayIcon() override {
        if (window_) {
            ::Shell_NotifyIconW(NIM_DELETE, &data_);
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            ::DestroyWindow(window_);
        }
        if (icon_) {
            ::DestroyIcon(icon_);
        }
    }
    Win32TrayIcon(const Win32TrayIcon&) = delete;
    Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;

    bool shown() const override { return shown_; }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kTrayMessage) {
            // While a modal scope is active, clicks are swallowed: no restore and no menu.
            if (ModalScope::active()) {
                return 0;
            }
            if (lParam == WM_LBUTTONDBLCLK) {
                events_.onTrayRestore();
            } else if (lParam == WM_RBUTTONDOWN) {
                showMenu();
            }
            return 0;
        }
        // Registration gives 0 on failure, which is also WM_NULL, the message showMenu posts;
        // without the second test that would add the icon again.
        if (message == taskbarCreated_ && taskbarCreated_ != 0) {
            shown_ = ::Shell_NotifyIconW(NIM_ADD, &data_) != 0;
            return 0;
        }
        return ::DefWindowProcW(window_, message, wParam, lParam);
    }

  private:
    // The menu goes when the person clicks elsewhere only while its window
    // is in front.
    void showMenu() {
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenuW(menu, MF_STRING, kExitCommand, exitLabel_.c_str());
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::SetForegroundWindow(window_);
        // TPM_RETURNCMD makes the call return the chosen command itself, or 0 when the menu is
        // dismissed.
        const UINT chosen =
            static_cast<UINT>(::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                                               cursor.x, cursor.y, 0, window_, nullptr));
        ::PostMessageW(window_, WM_NULL, 0, 0);
        ::DestroyMenu(menu);
        if (chosen == kExitCommand) {
            events_.onTrayExit();
        }
    }

    TrayIconEvents& events_;
    std::wstring exitLabel_;
    UINT taskbarCreated_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    // Kept for the icon's whole life, as the later add and the delete need the same window and id.
    // Its zeroed start also leaves szTip ended after 127 copied characters.
    NOTIFYICONDATAW data_{};
    bool shown_ = false;
};

LRESULT CALLBACK trayProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null while CreateWindowExW is still sending its first messages and again once the destructor
    // has cleared it; those messages get the default handling.
    if (auto* tray = reinterpret_cast<Win32TrayIcon*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return tray->handle(message, wParam, lParam);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<TrayIcon> createTrayIcon(const TrayIconSetup& setup, TrayIconEvents& events) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &trayProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTrayClass;
    // The class outlives the icon, so a second icon in the same process finds it registered
    // already, which counts as success.
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return nullptr;
    }
    return std::make_unique<Win32TrayIcon>(setup, events);
}

}  // namespace platform::win32
