/*
 * Runs the program's message loop, timers and windows on one Win32 thread. Each window keeps a
 * pointer to its C++ object in GWLP_USERDATA; the static window procedures read it and hand the
 * message over, or fall back on the system's handling while it is null. Work from other threads
 * enters through the loop's locked queue, while timers and windows keep their state without a lock
 * and so belong to the thread that made them. openSkinDesktop has to register the window classes
 * before a window of that class is created, and attaches the loop to its window last.
 */
#include "platform/win32/win32_desktop.h"

#include <windowsx.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/native_desktop.h"
#include "platform/open_url.h"
#include "platform/win32/gdiplus_picture.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;
constexpr wchar_t kLoopClass[] = L"VelaTaskLoop";
constexpr wchar_t kTimerClass[] = L"VelaTimers";

// Tasks from any thread land in a queue; a message to a hidden message-only
// window wakes the loop, which runs them on its own thread.
class Win32Loop : public UiLoop {
  public:
    explicit Win32Loop(HWND window) : window_(window) {}
    // DestroyWindow works only on the thread that created the window, so the loop has to be
    // destroyed where it was opened.
    ~Win32Loop() override { ::DestroyWindow(window_); }

    void post(std::function<void()> task) override {
        {
            // The lock covers the queue alone and is released before the wake-up is posted. The
            // push comes first, so a loop that wakes at once already finds the task.
            std::lock_guard<std::mutex> hold(mutex_);
            tasks_.push_back(std::move(task));
        }
        ::PostMessageW(window_, kRunTasks, 0, 0);
    }

    int run() override {
        // The flag may still be set from an earlier run. After clearing it, the extra wake-up
        // below picks up tasks that quit() left in the queue or whose own message has already been
        // used up.
        quitting_ = false;
        ::PostMessageW(window_, kRunTasks, 0, 0);
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Dialog-like windows (the exit prompt) move the focus with Tab.
            HWND top = ::GetAncestor(message.hwnd, GA_ROOT);
            // The root's extended style decides: without WS_EX_CONTROLPARENT a message takes the
            // normal path. IsDialogMessageW dispatches what it handles itself, so going on to
            // DispatchMessageW would deliver that message twice.
            if (top && (::GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) &&
                ::IsDialogMessageW(top, &message)) {
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        // GetMessageW returned 0 for WM_QUIT, whose wParam is the exit code given to
        // PostQuitMessage.
        return static_cast<int>(message.wParam);
    }

    void quit(int exitCode) override {
        // WM_QUIT is handed out only once the posted messages are used up, so a kRunTasks already
        // waiting still arrives first; the flag keeps it from running more tasks. PostQuitMessage
        // addresses the calling thread, so quit() has to be called on the loop's thread, as a task
        // does.
        quitting_ = true;
        ::PostQuitMessage(exitCode);
    }

    // Runs queued tasks one by one until the queue is empty or one of them
    // quits; the rest wait for the next run.
    void runTasks() {
        while (!quitting_) {
            std::function<void()> task;
            {
                // The task is moved out under the lock but runs without it, so it can post again
                // without a deadlock. It can also show a message box, whose own message loop may
                // call runTasks() again for the remaining tasks. Three posts may thus be served by
                // the first wake-up; the other two find an empty queue and return.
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
        // The pointer is null until openSkinDesktop attaches the loop. A wake-up before that does
        // nothing and loses no task, as the queue is separate from the message.
        if (auto* loop = reinterpret_cast<Win32Loop*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
            loop->runTasks();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND createMessageWindow(const wchar_t* windowClass, void* owner) {
    // HWND_MESSAGE makes a window that is not shown or enumerated and gets no broadcasts, but has
    // a message queue to post to. The owner is attached after creation, so the creation messages
    // themselves go to DefWindowProcW.
    HWND window = ::CreateWindowExW(0, windowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (window) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    }
    return window;
}

// The system's timers on a message-only window of their own.
class Win32Timers : public LoopTimers {
  public:
    // The window only stores the address here; timer messages reach the object later, when the
    // loop dispatches them.
    Win32Timers() : window_(createMessageWindow(kTimerClass, this)) {}
    ~Win32Timers() override {
        if (window_) {
            ::DestroyWindow(window_);
        }
    }
    // The window holds this object's address, so a copy would share the window and destroy it
    // twice.
    Win32Timers(const Win32Timers&) = delete;
    Win32Timers& operator=(const Win32Timers&) = delete;

    void start(int id, int periodMs, Kind kind, std::function<void()> onExpiry) override {
        // Starting an id that is already running replaces both halves: the map entry with its
        // callback, and the system timer, since SetTimer reuses a timer with the same window and
        // id. The new period counts from this call.
        running_[id] = {kind, std::move(onExpiry)};
        ::SetTimer(window_, static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs), nullptr);
    }

    void stop(int id) override {
        // An id that is not running is ignored, so stopping twice does no harm.
        if (running_.erase(id) != 0) {
            ::KillTimer(window_, static_cast<UINT_PTR>(id));
        }
    }

    // The callback may stop or restart its own timer: it runs from a copy.
    void expired(int id) {
        const auto found = running_.find(id);
        // KillTimer does not take back a WM_TIMER that is already queued, so an expiry may arrive
        // after stop(). With no entry in the map it is dropped here.
        if (found == running_.end()) {
            ::KillTimer(window_, static_cast<UINT_PTR>(id));
            return;
        }
        const std::function<void()> onExpiry = found->second.onExpiry;
        // System timers repeat, so a one-shot is stopped by hand, and before its callback: if the
        // callback starts id 3 again, the new timer stays. Stopping afterwards would kill it. The
        // erase also invalidates the iterator, which is why the callback was copied out above.
        if (found->second.kind == Kind::kOnce) {
            stop(id);
        }
        onExpiry();
    }

  private:
    struct Running {
        Kind kind;
        std::function<void()> onExpiry;
    };

    HWND window_;
    std::map<int, Running> running_;
};

LRESULT CALLBACK timerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (auto* timers =
                reinterpret_cast<Win32Timers*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
            timers->expired(static_cast<int>(wParam));
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// One class for both kinds: a plain layered window shows at once and goes
// with the desktop's close; a skin window (skinEvents set) starts hidden,
// hears the pointer and stays until the program destroys it.
class Win32LayeredWindow : public SkinWindow {
  public:
    // From here on the window's messages reach this object. Both event receivers are kept by
    // reference or pointer and have to outlive it, because destruction still reports onDestroy().
    Win32LayeredWindow(HWND window, LayeredWindowEvents& events, SkinWindowEvents* skinEvents)
        : window_(window), events_(events), skinEvents_(skinEvents) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Win32LayeredWindow() override {
        // The window goes before its icon, so it does not refer to a destroyed icon while it
        // exists.
        destroy();
        if (icon_) {
            ::DestroyIcon(icon_);
        }
    }
    Win32LayeredWindow(const Win32LayeredWindow&) = delete;
    Win32LayeredWindow& operator=(const Win32LayeredWindow&) = delete;

    // The premultiplied pixels go to the screen through a DIB section, with
    // per-pixel alpha: no compositor is needed.
    void present(const MemoryPicture& picture) override {
        if (!window_) {
            return;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = picture.width();
        // A negative height makes the bitmap top-down, so the first row copied is the top row on
        // the screen.
        info.bmiHeader.biHeight = -picture.height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap) {
            // Rows of 32-bit pixels already meet the 4-byte alignment of a DIB, so the picture is
            // copied in one block: 200 by 100 pixels are 80000 bytes. The cast comes first so that
            // the product is computed as size_t and not as int.
            std::memcpy(bits, win32::pixelsOf(picture),
                        static_cast<size_t>(picture.width()) * picture.height() * 4);
            HGDIOBJ previous = ::SelectObject(memory, bitmap);
            SIZE size{picture.width(), picture.height()};
            POINT origin{0, 0};
            // The constant alpha of 255 leaves the per-pixel alpha as the only transparency. In
            // the call below the null position keeps the window where it is, while the size makes
            // it as large as the picture. The old bitmap is selected back afterwards because GDI
            // does not delete one that is still selected into a DC.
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
        // DestroyWindow sends WM_DESTROY before it returns, and handle() clears window_ there. A
        // second call, such as the one from the destructor, therefore does nothing.
        if (window_) {
            ::DestroyWindow(window_);
        }
    }

    void setCursor(CursorShape shape) override {
        // System cursors are shared and are not destroyed by the program. The shape is kept
        // because Windows asks again through WM_SETCURSOR as the pointer moves; setting it below
        // changes the pointer without waiting for a move.
        cursor_ = ::LoadCursorW(nullptr, shape == CursorShape::kHand
                                             ? reinterpret_cast<LPCWSTR>(IDC_HAND)
                                             : reinterpret_cast<LPCWSTR>(IDC_ARROW));
        ::SetCursor(cursor_);
    }

    void setIcon(const Picture& icon) override {
        HICON made = win32::iconOf(icon);
        if (!window_ || !made) {
            return;
        }
        ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made));
        ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made));
        // WM_SETICON does not hand over ownership, so the old icon is freed here, after the window
        // has switched to the new one.
        if (icon_) {
            ::DestroyIcon(icon_);
        }
        icon_ = made;
    }

    ScreenRect frame() const override {
        RECT rect{};
        if (!window_ || !::GetWindowRect(window_, &rect)) {
            return {0, 0, 0, 0};
        }
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }

    void moveTo(int x, int y) override {
        if (window_) {
            ::SetWindowPos(window_, nullptr, x, y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    void show() override {
        if (window_) {
            ::ShowWindow(window_, SW_SHOW);
        }
    }

    void hide() override {
        if (window_) {
            ::ShowWindow(window_, SW_HIDE);
        }
    }

    void minimize() override {
        if (window_) {
            ::ShowWindow(window_, SW_MINIMIZE);
        }
    }

    void raise() override {
        if (!window_) {
            return;
        }
        ::ShowWindow(window_, ::IsIconic(window_) ? SW_RESTORE : SW_SHOW);
        ::SetForegroundWindow(window_);
        ::BringWindowToTop(window_);
    }

    HWND handle() const { return window_; }

    // From the window procedure.
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_DESTROY:
                ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
                // Cleared before the callback, so that calls made from onDestroy() already find
                // the window gone: frame() gives zeros, and destroy() or moveTo() do nothing.
                window_ = nullptr;
                events_.onDestroy();
                return 0;
            case WM_CLOSE:
                // The program decides when a skin window goes.
                if (skinEvents_) {
                    return 0;
                }
                // For a plain window the close goes on to DefWindowProcW, which destroys the
                // window and so leads to WM_DESTROY above.
                break;
            case WM_PAINT: {
                // Shown from the picture given to UpdateLayeredWindow.
                PAINTSTRUCT paint;
                ::BeginPaint(window_, &paint);
                ::EndPaint(window_, &paint);
                return 0;
            }
            case WM_ERASEBKGND:
                return 1;
            default:
                break;
        }
        if (skinEvents_) {
            // The test asks whether there is a result, not whether it is non-zero: a handled
            // message returning 0 ends here, and an empty optional goes on to DefWindowProcW.
            if (std::optional<LRESULT> handled = handlePointer(message, wParam, lParam)) {
                return *handled;
            }
        }
        return ::DefWindowProcW(window_, message, wParam, lParam);
    }

  private:
    std::optional<LRESULT> handlePointer(UINT message, WPARAM, LPARAM lParam) {
        switch (message) {
            case WM_LBUTTONDOWN:
                ::SetCapture(window_);
                // With the capture taken above, the release arrives even when the button comes up
                // outside the window, so a press is not left without its end.
                tell(PointerEvent::Kind::kPress, lParam);
                return 0;
            case WM_LBUTTONUP:
                if (::GetCapture() == window_) {
                    ::ReleaseCapture();
                }
                tell(PointerEvent::Kind::kRelease, lParam);
                return 0;
            case WM_MOUSEMOVE:
                // Windows reports a leave only on request and once per request. The flag avoids
                // asking again on each move; if the request fails it stays false and the next move
                // tries again.
                if (!tracking_) {
                    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
                    tracking_ = ::TrackMouseEvent(&track) != 0;
                }
                tell(PointerEvent::Kind::kMove, lParam);
                return 0;
            case WM_MOUSELEAVE: {
                tracking_ = false;
                POINT cursor{};
                ::GetCursorPos(&cursor);
                ::ScreenToClient(window_, &cursor);
                // WM_MOUSELEAVE carries no position, so the current one is packed like that of the
                // other pointer messages. Coordinates left of or above the window survive: -5 is
                // stored as the 16 bits 0xFFFB, and GET_X_LPARAM reads it back as -5.
                tell(PointerEvent::Kind::kLeave, MAKELPARAM(cursor.x, cursor.y));
                return 0;
            }
            case WM_SETCURSOR:
                if (LOWORD(lParam) == HTCLIENT && cursor_) {
                    ::SetCursor(cursor_);
                    return TRUE;
                }
                return std::nullopt;
            case WM_MOVE: {
                const ScreenRect now = frame();
                skinEvents_->onMoved(now.x, now.y);
                return 0;
            }
            default:
                return std::nullopt;
        }
    }

    void tell(PointerEvent::Kind kind, LPARAM lParam) {
        // A message box keeps dispatching messages to the program's windows, so the pointer is
        // muted here and not in handlePointer(), where capture and leave tracking stay up to date
        // meanwhile.
        if (win32::ModalScope::active()) {
            return;
        }
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The receiver gets both positions: with the client area's corner at 300,200 on the
        // screen, a press at 10,20 is also reported as 310,220. The screen position stays
        // meaningful while the window itself is being moved.
        POINT screen = point;
        ::ClientToScreen(window_, &screen);
        skinEvents_->onPointer({kind, point.x, point.y, screen.x, screen.y});
    }

    HWND window_;
    LayeredWindowEvents& events_;
    SkinWindowEvents* const skinEvents_;
    HCURSOR cursor_ = nullptr;
    HICON icon_ = nullptr;
    bool tracking_ = false;
};

LRESULT CALLBACK layeredProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* owner =
            reinterpret_cast<Win32LayeredWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return owner->handle(message, wParam, lParam);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Makes the windows and timers and owns the loop they depend on. Windows and timers belong to the
// caller; the desktop remembers just one window handle, as the owner for message boxes.
class Win32Desktop : public SkinDesktop {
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

    ScreenRect workAreaAt(int x, int y) override {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        // A point outside the monitors still gets the nearest one. The structure's size has to be
        // filled in first, or the call fails and the primary monitor's work area is used instead.
        if (!::GetMonitorInfoW(::MonitorFromPoint({x, y}, MONITOR_DEFAULTTONEAREST), &info)) {
            return workArea();
        }
        const RECT& area = info.rcWork;
        return {area.left, area.top, area.right - area.left, area.bottom - area.top};
    }

    std::unique_ptr<LayeredWindow> createLayeredWindow(const std::string& title,
                                                       const ScreenRect& placement,
                                                       LayeredWindowEvents& events) override {
        HWND window = createWindow(title, placement);
        if (!window) {
            return nullptr;
        }
        noteOwner(window);
        // The object is attached before the window is shown, so the messages caused by showing it
        // already reach handle().
        auto layered = std::make_unique<Win32LayeredWindow>(window, events, nullptr);
        ::ShowWindow(window, SW_SHOWNORMAL);
        return layered;
    }

    std::unique_ptr<SkinWindow> createSkinWindow(const std::string& title,
                                                 const ScreenRect& placement,
                                                 SkinWindowEvents& events) override {
        HWND window = createWindow(title, placement);
        if (!window) {
            return nullptr;
        }
        noteOwner(window);
        // The same receiver is passed twice: once for the events both kinds share, once to mark
        // the window as a skin window. It is not shown here; the program calls show().
        return std::make_unique<Win32LayeredWindow>(window, events, &events);
    }

    std::unique_ptr<LoopTimers> createTimers() override { return std::make_unique<Win32Timers>(); }

    void showMessageBox(const std::string& caption, const std::string& text,
                        MessageIcon icon) override {
        // The remembered window may have been destroyed since, and MessageBoxW fails with an
        // invalid owner. A null owner still shows the box.
        const HWND owner = ::IsWindow(owner_) ? owner_ : nullptr;
        const win32::ModalScope modal(nullptr);
        ::MessageBoxW(owner, win32::widen(text).c_str(), win32::widen(caption).c_str(),
                      MB_OK | (icon == MessageIcon::kError ? MB_ICONERROR : 0));
    }

    bool openUrl(const std::string& url) override { return platform::openUrl(url); }

  private:
    // The program's first window owns its message boxes: the main window of
    // the launcher, the splash of the updater.
    void noteOwner(HWND window) {
        // Later windows do not replace a living owner. Once it is gone, the next window created
        // takes its place.
        if (!::IsWindow(owner_)) {
            owner_ = window;
        }
    }

    // A frameless window that can be minimised to the task bar.
    HWND createWindow(const std::string& title, const ScreenRect& placement) {
        return ::CreateWindowExW(
            WS_EX_LAYERED | WS_EX_APPWINDOW, windowClass_.c_str(), win32::widen(title).c_str(),
            WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, placement.x, placement.y, placement.width,
            placement.height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }

    std::unique_ptr<Win32Loop> loop_;
    std::wstring windowClass_;
    HWND owner_ = nullptr;
};

bool registerClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = name;
    // A class left from an earlier call counts as success, so the desktop can be opened again in
    // the same process.
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

namespace win32 {

std::unique_ptr<SkinDesktop> openSkinDesktop(const std::string& programClass) {
    const std::wstring windowClass = widen(programClass);
    if (!registerClass(kLoopClass, &loopProcedure) ||
        !registerClass(kTimerClass, &timerProcedure) ||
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
    // The loop object needs the window's handle and the window needs the loop's address, so the
    // window is made without an owner and the address is stored once the loop exists. Moving the
    // unique_ptr into the desktop does not change that address.
    HWND loopWindow = createMessageWindow(kLoopClass, nullptr);
    if (!loopWindow) {
        return nullptr;
    }
    auto loop = std::make_unique<Win32Loop>(loopWindow);
    ::SetWindowLongPtrW(loopWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(loop.get()));
    return std::make_unique<Win32Desktop>(std::move(loop), windowClass);
}

HWND windowHandleOf(SkinWindow& window) {
    // A SkinWindow of another implementation fails the cast and gives null, as does a window
    // already destroyed, whose handle was cleared on WM_DESTROY.
    auto* own = dynamic_cast<Win32LayeredWindow*>(&window);
    return own ? own->handle() : nullptr;
}

}  // namespace win32

std::unique_ptr<Desktop> openNativeDesktop(const std::string& programClass) {
    return win32::openSkinDesktop(programClass);
}

}  // namespace platform
