#include <windows.h>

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

}  // namespace platform
