#include <windows.h>

#include <cstring>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/native_desktop.h"
#include "platform/open_url.h"
#include "platform/win32/gdiplus_picture.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;
constexpr wchar_t kLoopClass[] = L"VelaTaskLoop";

// Tasks from any thread land in a queue; a message to a hidden message-only
// window wakes the loop, which runs them on its own thread.
class Win32Loop : public UiLoop {
  public:
    explicit Win32Loop(HWND window) : window_(window) {}
    ~Win32Loop() override { ::DestroyWindow(window_); }

    void post(std::function<void()> task) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            tasks_.push_back(std::move(task));
        }
        ::PostMessageW(window_, kRunTasks, 0, 0);
    }

    int run() override {
        quitting_ = false;
        ::PostMessageW(window_, kRunTasks, 0, 0);
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        return static_cast<int>(message.wParam);
    }

    void quit(int exitCode) override {
        quitting_ = true;
        ::PostQuitMessage(exitCode);
    }

    // Runs queued tasks one by one until the queue is empty or one of them
    // quits; the rest wait for the next run.
    void runTasks() {
        while (!quitting_) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (tasks_.empty()) {
                    return;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

  private:
    HWND window_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool quitting_ = false;
};

LRESULT CALLBACK loopProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunTasks) {
        if (auto* loop = reinterpret_cast<Win32Loop*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
            loop->runTasks();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class Win32LayeredWindow : public LayeredWindow {
  public:
    Win32LayeredWindow(HWND window, LayeredWindowEvents& events)
        : window_(window), events_(events) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Win32LayeredWindow() override { destroy(); }

    // The premultiplied pixels go to the screen through a DIB section, with
    // per-pixel alpha.
    void present(const MemoryPicture& picture) override {
        if (!window_) {
            return;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = picture.width();
        info.bmiHeader.biHeight = -picture.height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap) {
            std::memcpy(bits, win32::pixelsOf(picture),
                        static_cast<size_t>(picture.width()) * picture.height() * 4);
            HGDIOBJ previous = ::SelectObject(memory, bitmap);
            SIZE size{picture.width(), picture.height()};
            POINT origin{0, 0};
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ::UpdateLayeredWindow(window_, screen, nullptr, &size, memory, &origin, 0, &blend,
                                  ULW_ALPHA);
            ::SelectObject(memory, previous);
            ::DeleteObject(bitmap);
        }
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
    }

    void destroy() override {
        if (window_) {
            ::DestroyWindow(window_);
        }
    }

    // From the window procedure: the window is going.
    void destroyed() {
        window_ = nullptr;
        events_.onDestroy();
    }

  private:
    HWND window_;
    LayeredWindowEvents& events_;
};

LRESULT CALLBACK layeredProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        auto* owner =
            reinterpret_cast<Win32LayeredWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (owner) {
            owner->destroyed();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class Win32Desktop : public Desktop {
  public:
    Win32Desktop(std::unique_ptr<Win32Loop> loop, std::wstring windowClass)
        : loop_(std::move(loop)), windowClass_(std::move(windowClass)) {}

    UiLoop& loop() override { return *loop_; }

    ScreenRect workArea() override {
        RECT area{};
        if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
            return {0, 0, 0, 0};
        }
        return {area.left, area.top, area.right - area.left, area.bottom - area.top};
    }

    std::unique_ptr<LayeredWindow> createLayeredWindow(const std::string& title,
                                                       const ScreenRect& placement,
                                                       LayeredWindowEvents& events) override {
        HWND window = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_APPWINDOW, windowClass_.c_str(),
                                        win32::widen(title).c_str(), WS_POPUP, placement.x,
                                        placement.y, placement.width, placement.height, nullptr,
                                        nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (!window) {
            return nullptr;
        }
        auto layered = std::make_unique<Win32LayeredWindow>(window, events);
        ::ShowWindow(window, SW_SHOWNORMAL);
        return layered;
    }

    void showMessageBox(const std::string& caption, const std::string& text,
                        MessageIcon icon) override {
        ::MessageBoxW(nullptr, win32::widen(text).c_str(), win32::widen(caption).c_str(),
                      MB_OK | (icon == MessageIcon::kError ? MB_ICONERROR : 0));
    }

    bool openUrl(const std::string& url) override { return platform::openUrl(url); }

  private:
    std::unique_ptr<Win32Loop> loop_;
    std::wstring windowClass_;
};

bool registerClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = name;
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

std::unique_ptr<Desktop> openNativeDesktop(const std::string& programClass) {
    const std::wstring windowClass = win32::widen(programClass);
    if (!registerClass(kLoopClass, &loopProcedure) ||
        !registerClass(windowClass.c_str(), &layeredProcedure)) {
        return nullptr;
    }
    // A hidden top-level window tells whether windows can be shown at all:
    // Wine without a display makes message windows but no others.
    HWND probe = ::CreateWindowExW(0, windowClass.c_str(), L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!probe) {
        return nullptr;
    }
    ::DestroyWindow(probe);
    HWND loopWindow = ::CreateWindowExW(0, kLoopClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr);
    if (!loopWindow) {
        return nullptr;
    }
    auto loop = std::make_unique<Win32Loop>(loopWindow);
    ::SetWindowLongPtrW(loopWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(loop.get()));
    return std::make_unique<Win32Desktop>(std::move(loop), windowClass);
}

}  // namespace platform
