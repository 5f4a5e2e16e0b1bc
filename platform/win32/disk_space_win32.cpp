/*
 * Answers how much room a volume has, where the user's profile folder lies and which drive to
 * propose for an install. The two byte counts differ: one honours the user's quota and asks about
 * the given folder as it stands, the other first climbs to a parent that exists and ignores
 * quotas. No state is shared, so the calls need no order.
 */
#include <windows.h>
// The shell's calls after the Windows types.
#include <shlobj.h>

#include "platform/disk_space.h"
#include "platform/files.h"
#include "platform/win32/wide_text.h"

namespace platform {

std::optional<uint64_t> writableDiskBytes(const std::string& folder) {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(win32::widen(nativePath(folder)).c_str(), &available, nullptr,
                               nullptr)) {
        return std::nullopt;
    }
    return available.QuadPart;
}

namespace {

// path, or the nearest parent of it that exists; empty when no part does.
std::wstring nearestExisting(const std::string& path) {
    std::wstring wide = win32::widen(nativePath(path));
    while (!wide.empty() && ::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const size_t separator = wide.find_last_of(L"\\/", wide.size() - 2);
        if (separator == std::wstring::npos || wide.size() < 2) {
            return {};
        }
        wide.erase(separator + 1);
    }
    return wide;
}

}  // namespace

std::optional<uint64_t> freeDiskBytes(const std::string& path) {
    const std::wstring existing = nearestExisting(path);
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER free{};
    if (existing.empty() || !::GetDiskFreeSpaceExW(existing.c_str(), &available, &total, &free)) {
        return std::nullopt;
    }
    return free.QuadPart;
}

std::string homeFolder() {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
        return {};
    }
    std::string home = win32::narrow(buffer);
    while (home.size() > 3 && (home.back() == '\\' || home.back() == '/')) {
        home.pop_back();
    }
    return home;
}

// Data drives come after the system's C:, and their type is not looked at.
std::string defaultInstallFolder() {
    const DWORD drives = ::GetLogicalDrives();
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if (drives & (1u << (letter - 'A'))) {
            return std::string(1, letter) + ":\\";
        }
    }
    return "C:\\";
}

}  // namespace platform
