#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// Whether a volume of this file system (GetVolumeInformationW's name, such
// as "NTFS" or "exFAT") keeps a change time for its files. FAT's kinds
// keep none, whatever ChangeTime a driver makes up for them.
bool fileSystemKeepsChangeTimes(const std::wstring& fileSystemName);

// Whether the volume of the open file keeps change times. Asked once per
// volume (by serial number) and remembered; any thread.
bool volumeKeepsChangeTimes(HANDLE file, DWORD volumeSerialNumber);

}  // namespace platform::win32
