#include <windows.h>

#include "platform/long_names.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

using PathCall = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

// The other form of an existing path, through GetLongPathNameW or
// GetShortPathNameW; nothing when the path does not exist.
std::optional<std::wstring> otherForm(PathCall call, const std::wstring& path) {
    DWORD length = call(path.c_str(), nullptr, 0);
    std::wstring form(length, L'\0');
    length = length == 0 ? 0 : call(path.c_str(), form.data(), length);
    if (length == 0 || length >= form.size()) {
        return std::nullopt;
    }
    form.resize(length);
    return form;
}

}  // namespace

// GetLongPathNameW fails unless the whole path exists, so the longest part
// that does is expanded and the rest kept as given.
std::string expandShortNames(const std::string& path) {
    std::wstring existing = win32::widePath(path);
    std::wstring rest;
    for (;;) {
        if (auto expanded = otherForm(::GetLongPathNameW, existing)) {
            return win32::narrow(win32::withoutLongPrefix(*expanded + rest));
        }
        const size_t cut = existing.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut == 0) {
            return path;
        }
        rest.insert(0, existing, cut, std::wstring::npos);
        existing.resize(cut);
    }
}

std::optional<std::string> shortPathForTesting(const std::string& path) {
    auto shortPath = otherForm(::GetShortPathNameW, win32::widePath(path));
    if (!shortPath) {
        return std::nullopt;
    }
    return win32::narrow(win32::withoutLongPrefix(*shortPath));
}

}  // namespace platform
