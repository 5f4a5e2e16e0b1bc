#include <windows.h>

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/win32/wide_text.h"

namespace platform {

bool DynamicLibrary::load(const std::string& path) {
    unload();
    std::string native = nativePath(path);
    // A bare name would be searched for along the system's library path; a
    // delivered plug-in is always the file at this path. The library's own
    // folder is searched first for what it needs in turn.
    if (native.find('\\') == std::string::npos) {
        native = ".\\" + native;
    }
    handle_ =
        ::LoadLibraryExW(win32::widen(native).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return handle_ != nullptr;
}

bool DynamicLibrary::loadSystem(const std::string& name) {
    unload();
    handle_ = ::LoadLibraryExW(win32::widen(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return handle_ != nullptr;
}

void DynamicLibrary::unload() {
    if (handle_) {
        ::FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
    }
}

void* DynamicLibrary::symbol(const char* name) const {
    return handle_ ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

}  // namespace platform
