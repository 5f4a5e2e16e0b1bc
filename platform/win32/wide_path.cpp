/*
 * Turns the program's UTF-8 paths into the form the wide file calls accept, and strips the
 * long-path prefix again. Short paths and those already carrying a long or device prefix pass
 * through; others are made absolute first, since the system does not resolve the prefixed form.
 */
#include "platform/win32/wide_path.h"

#include <windows.h>

#include <cwchar>

#include "platform/files.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {

namespace {

// CreateDirectoryW stops this far short of MAX_PATH, keeping room for an 8.3
// name inside; below it every call takes the plain form.
constexpr size_t kLongestPlainPath = MAX_PATH - 12;
constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";
constexpr wchar_t kDevicePrefix[] = L"\\\\.\\";

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

}  // namespace

std::wstring widePath(const std::string& path) {
    const std::wstring wide = widen(nativePath(path));
    if (wide.size() < kLongestPlainPath || startsWith(wide, kLongPrefix) ||
        startsWith(wide, kDevicePrefix)) {
        return wide;
    }
    DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    length = length == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    // The first call counts the terminating null and the second does not, so a length not below
    // full.size() means the path grew in between; the plain path is then given back, as on
    // failure.
    if (length == 0 || length >= full.size()) {
        return wide;
    }
    full.resize(length);
    // \\server\share\x becomes \\?\UNC\server\share\x, its own two leading backslashes dropped.
    if (startsWith(full, L"\\\\")) {
        return kLongUncPrefix + full.substr(2);
    }
    return kLongPrefix + full;
}

std::wstring withoutLongPrefix(const std::wstring& path) {
    // Asked first, because the UNC prefix also starts with the shorter one.
    if (startsWith(path, kLongUncPrefix)) {
        return L"\\\\" + path.substr(std::wcslen(kLongUncPrefix));
    }
    if (startsWith(path, kLongPrefix)) {
        return path.substr(std::wcslen(kLongPrefix));
    }
    return path;
}

}  // namespace platform::win32
