#include "platform/win32/volume_change_times.h"

#include <map>
#include <mutex>

namespace platform::win32 {

bool fileSystemKeepsChangeTimes(const std::wstring& fileSystemName) {
    for (const wchar_t* fat : {L"FAT", L"FAT32", L"exFAT"}) {
        if (::CompareStringOrdinal(fileSystemName.c_str(), -1, fat, -1, TRUE) == CSTR_EQUAL) {
            return false;
        }
    }
    return true;
}

// A volume whose file system cannot be asked for is taken to keep change
// times: a driver that gives none shows it by a ChangeTime of zero.
bool volumeKeepsChangeTimes(HANDLE file, DWORD volumeSerialNumber) {
    static std::mutex mutex;
    static std::map<DWORD, bool> keeps;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto known = keeps.find(volumeSerialNumber);
        if (known != keeps.end()) {
            return known->second;
        }
    }
    wchar_t name[MAX_PATH + 1] = {};
    const bool answer = !::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr,
                                                         nullptr, name, MAX_PATH + 1) ||
                        fileSystemKeepsChangeTimes(name);
    std::lock_guard<std::mutex> lock(mutex);
    keeps.emplace(volumeSerialNumber, answer);
    return answer;
}

}  // namespace platform::win32
