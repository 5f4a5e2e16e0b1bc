/*
 * Provides a small topmost window that holds standard controls, each reached by its numeric id.
 * Controls are added after construction and take the font made there. The window procedure finds
 * its object through the window's user data and passes commands and notifications to the onCommand
 * and onNotify callbacks. The form can be shown on its own or run in a nested message loop that
 * lasts until modal_ is cleared. If the window could not be created, adding, showing and running
 * do nothing.
 */
#include "platform/win32/form_window.h"

#include <vector>

#include "platform/win32/modal_scope.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"VelaForm";

bool registerFormClass(WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFormClass;
    // The class stays registered after the first form, so a later form finds it there, and that
    // counts as success.
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The desktop's message-box font, which carries the system's own script.
HFONT messageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return ::CreateFontIndirectW(&metrics.lfMessageFont);
    }
    return nullptr;
}

}  // namespace

FormWindow::FormWindow(const std::string& caption, int width, int height) {
    if (!registerFormClass(&FormWindow::procedure)) {
        return;
    }
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD extended = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_TOPMOST;
    // width and height describe the inside of the form. The frame is grown by caption and borders
    // and then centred in the work area, which leaves out the taskbar: a frame 400 wide in an area
    // from 0 to 1920 starts at 760.
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, style, FALSE, extended);
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    window_ =
        ::CreateWindowExW(extended, kFormClass, widen(caption).c_str(), style,
                          area.left + (area.right - area.left - frameWidth) / 2,
                          area.top + (area.bottom - area.top - frameHeight) / 2, frameWidth,
                          frameHeight, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // May be null; add then leaves the controls with their default font.
    font_ = messageFont();
}

FormWindow::~FormWindow() {
    // The pointer is cleared first, so messages sent during DestroyWindow no longer reach this
    // object or its callbacks. The font goes last, because the controls use it until they are
    // destroyed.
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    if (font_) {
        ::DeleteObject(font_);
    }
}

HWND FormWindow::add(const wchar_t* windowClass, const std::string& text, DWORD style, int id,
                     int x, int y, int width, int height) {
    if (!window_) {
        return nullptr;
    }
    // For a child window the menu argument carries the control's id, by which the other methods
    // find it again. The class name is compared with its case, so only the spelling EDIT gets the
    // sunken edge.
    HWND control = ::CreateWindowExW(
        ::wcscmp(windowClass, L"EDIT") == 0 ? WS_EX_CLIENTEDGE : 0, windowClass,
        widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (control && font_) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    return control;
}

std::string FormWindow::textOf(int id) const {
    HWND control = ::GetDlgItem(window_, id);
    const int length = ::GetWindowTextLengthW(control);
    // One more than the length, for the terminating zero. An unknown id gives length 0 and so an
    // empty text.
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(control, text.data(), length + 1);
    return narrow(text.data());
}

void FormWindow::setText(int id, const std::string& text) {
    ::SetWindowTextW(::GetDlgItem(window_, id), widen(text).c_str());
}

bool FormWindow::checked(int id) const {
    return ::SendMessageW(::GetDlgItem(window_, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void FormWindow::setChecked(int id, bool on) {
    ::SendMessageW(::GetDlgItem(window_, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void FormWindow::enable(int id, bool on) {
    ::EnableWindow(::GetDlgItem(window_, id), on);
}

void FormWindow::show() {
    if (window_) {
        ::ShowWindow(window_, SW_SHOW);
        ::SetForegroundWindow(window_);
    }
}

void FormWindow::hide() {
    if (window_) {
        ::ShowWindow(window_, SW_HIDE);
    }
}

void FormWindow::runModal() {
    if (!window_) {
        return;
    }
    modal_ = true;
    {
        const ModalScope modal(window_);
        show();
        MSG message{};
        // The flag is looked at only between messages, so it has to be cleared while one is being
        // handled; otherwise the loop keeps waiting in GetMessageW for the next.
        while (modal_) {
            const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
            // Zero means the quit message and -1 an error, so testing for nonzero alone would take
            // an error for a message.
            if (got <= 0) {
                // The program is ending: its loop hears the quit as well.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            // Handles Tab, Enter and Escape as a dialog does. A message it has processed must not
            // be dispatched a second time.
            if (!::IsDialogMessageW(window_, &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    }
    hide();
}

LRESULT CALLBACK FormWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Null while the window is being created and once the destructor has begun; such messages get
    // the default handling.
    if (form) {
        switch (message) {
            case WM_COMMAND:
                if (form->onCommand) {
                    form->onCommand(LOWORD(wParam), HIWORD(wParam));
                }
                return 0;
            case WM_NOTIFY:
                if (form->onNotify) {
                    form->onNotify(*reinterpret_cast<NMHDR*>(lParam));
                }
                return 0;
            // Closing is reported as a click on Cancel. Returning 0 keeps the default handling
            // from destroying the window, so window_ stays valid and the callback decides what
            // happens.
            case WM_CLOSE:
                if (form->onCommand) {
                    form->onCommand(IDCANCEL, BN_CLICKED);
                }
                return 0;
            default:
                break;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace platform::win32
