/*
 * Lets a newly started instance ask the running one to bring its window forward. The running side
 * keeps a message-only window, titled with the instance name, on a thread of its own; the asking
 * side finds it by class and title and sends it a private message. The callback runs on that
 * listener thread, and its result travels back as the result of the message.
 */
#include <windows.h>

#include <future>
#include <thread>

#include "platform/instance_raise.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr wchar_t kListenerClass[] = L"VelaRaiseListener";
constexpr UINT kRaise = WM_APP + 7;

LRESULT CALLBACK listenerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until the constructor's thread has stored the callback; a raise is then answered with
    // 0, like a refusal.
    auto* raise =
        reinterpret_cast<std::function<bool()>*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case kRaise:
            return raise && (*raise)() ? 1 : 0;
        case WM_CLOSE:
            ::DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// A message-only window named after the instance, on a thread of its own:
// the request waits for the loop thread's answer, which must not be the
// thread that hears it.
class WindowRaiseListener : public RaiseListener {
  public:
    // Returns only after the thread has tried to make the window, so ok() is settled by then. The
    // window is made on the thread that runs the loop because Windows delivers a window's messages
    // to the thread that created it.
    WindowRaiseListener(const std::string& name, std::function<bool()> raiseWindow)
        : raiseWindow_(std::move(raiseWindow)) {
        std::promise<HWND> made;
        std::future<HWND> window = made.get_future();
        thread_ = std::thread([this, name, &made] {
            HWND listener =
                ::CreateWindowExW(0, kListenerClass, win32::widen(name).c_str(), 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), nullptr);
            if (listener) {
                ::SetWindowLongPtrW(listener, GWLP_USERDATA,
                                    reinterpret_cast<LONG_PTR>(&raiseWindow_));
            }
            made.set_value(listener);
            if (!listener) {
                return;
            }
            MSG message{};
            while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
                ::DispatchMessageW(&message);
            }
        });
        window_ = window.get();
    }

    // Only the creating thread may destroy a window, so the close is posted: WM_CLOSE destroys it,
    // WM_DESTROY posts the quit message, the loop ends and join() returns. Without a window the
    // thread ends by itself.
    ~WindowRaiseListener() override {
        if (window_) {
            ::PostMessageW(window_, WM_CLOSE, 0, 0);
        }
        thread_.join();
    }

    bool ok() const { return window_ != nullptr; }

  private:
    // The window keeps a pointer to this member, so it has to outlive the thread's loop.
    std::function<bool()> raiseWindow_;
    std::thread thread_;
    HWND window_ = nullptr;
};

bool registerListenerClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &listenerProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kListenerClass;
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

std::unique_ptr<RaiseListener> listenForRaise(const std::string& name,
                                              std::function<bool()> raiseWindow) {
    if (!registerListenerClass()) {
        return nullptr;
    }
    auto listener = std::make_unique<WindowRaiseListener>(name, std::move(raiseWindow));
    if (!listener->ok()) {
        return nullptr;
    }
    return listener;
}

bool askRunningInstanceToRaise(const std::string& name, int32_t timeoutMs) {
    HWND listener =
        ::FindWindowExW(HWND_MESSAGE, nullptr, kListenerClass, win32::widen(name).c_str());
    if (!listener) {
        return false;
    }
    // Only the process the person started may bring a window forward; it
    // lends that right to the running instance.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(listener, &owner);
    ::AllowSetForegroundWindow(owner);
    DWORD_PTR raised = 0;
    // The call gives 0 on failure or timeout, so an answer counts only when it arrived and is 1. A
    // negative timeout is taken as 0.
    return ::SendMessageTimeoutW(listener, kRaise, 0, 0, SMTO_ABORTIFHUNG,
                                 static_cast<UINT>(timeoutMs < 0 ? 0 : timeoutMs), &raised) != 0 &&
           raised == 1;
}

}  // namespace platform
