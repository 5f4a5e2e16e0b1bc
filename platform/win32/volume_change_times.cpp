#include "platform/win32/volume_change_times.h"

#include "platform/per_volume_answers.h"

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
    static PerVolumeAnswers<DWORD> keeps;
    return keeps.get(volumeSerialNumber, [&] {
        wchar_t name[MAX_PATH + 1] = {};
        return !::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, name,
                                                MAX_PATH + 1) ||
               fileSystemKeepsChangeTimes(name);
    });
}

}  // namespace platform::win32
