/*
 * Disables the thread's other usable top-level windows for the life of a scope and enables the
 * same ones again at its end. A per-thread count tells active() whether a scope is open.
 */
#include "platform/win32/modal_scope.h"

namespace platform::win32 {

namespace {

thread_local int openScopes = 0;

struct Collecting {
    HWND modal;
    std::vector<HWND>* windows;
};

BOOL CALLBACK collectEnabled(HWND window, LPARAM context) {
    auto& collecting = *reinterpret_cast<Collecting*>(context);
    // Windows already disabled are left out, so an inner scope does not enable what an outer one,
    // or the program itself, had disabled.
    if (window != collecting.modal && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
        collecting.windows->push_back(window);
    }
    return TRUE;
}

}  // namespace

ModalScope::ModalScope(HWND modal) {
    ++openScopes;
    Collecting collecting{modal, &disabled_};
    ::EnumThreadWindows(::GetCurrentThreadId(), &collectEnabled,
                        reinterpret_cast<LPARAM>(&collecting));
    for (HWND window : disabled_) {
        ::EnableWindow(window, FALSE);
    }
}

ModalScope::~ModalScope() {
    for (HWND window : disabled_) {
        if (::IsWindow(window)) {
            ::EnableWindow(window, TRUE);
        }
    }
    --openScopes;
}

bool ModalScope::active() {
    return openScopes > 0;
}

}  // namespace platform::win32
