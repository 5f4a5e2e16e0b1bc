#pragma once

#include <windows.h>

#include <memory>

namespace platform::win32 {

// An owned kernel handle; both null and INVALID_HANDLE_VALUE mean none.
struct HandleClose {
    void operator()(HANDLE handle) const {
        if (handle && handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
};
using Handle = std::unique_ptr<void, HandleClose>;

}  // namespace platform::win32
