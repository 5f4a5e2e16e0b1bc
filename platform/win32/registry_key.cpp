/*
 * Opens a registry key for the lifetime of one object and closes it in the destructor. A failure
 * leaves the handle null, so callers must ask ok() before using it.
 */
#include "platform/win32/registry_key.h"

#include "platform/win32/wide_text.h"

namespace platform::win32 {

RegistryKey::RegistryKey(HKEY root, const std::string& path, REGSAM access, bool create) {
    const std::wstring wide = widen(path);
    HKEY key = nullptr;
    LSTATUS status = ::RegOpenKeyExW(root, wide.c_str(), 0, access, &key);
    // RegCreateKeyExW also makes missing parent keys, and opens the key if it has appeared in the
    // meantime.
    if (status != ERROR_SUCCESS && create) {
        status = ::RegCreateKeyExW(root, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                   nullptr, &key, nullptr);
    }
    if (status == ERROR_SUCCESS) {
        key_ = key;
    }
}

RegistryKey::~RegistryKey() {
    if (key_) {
        ::RegCloseKey(key_);
    }
}

}  // namespace platform::win32
