#include <windows.h>

#include "platform/file_facts.h"
#include "platform/win32/handle.h"
#include "platform/win32/volume_change_times.h"
#include "platform/win32/wide_path.h"

namespace platform {

namespace {

// FILETIME counts 100 ns from 1601; the facts count nanoseconds from 1970.
constexpr int64_t kFrom1601To1970 = 116444736000000000;

int64_t nanoseconds(int64_t hundredsSince1601) {
    return (hundredsSince1601 - kFrom1601To1970) * 100;
}

int64_t nanoseconds(const FILETIME& time) {
    return nanoseconds(
        static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime));
}

}  // namespace

// Only the attributes are opened, which neither reads the file nor keeps
// others from writing or deleting it meanwhile.
std::optional<FileFacts> fileFactsOf(const std::string& path) {
    win32::Handle file(::CreateFileW(win32::widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(file.get(), &information) ||
        !::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    FileFacts facts;
    facts.size = (uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    facts.modifiedNs = nanoseconds(information.ftLastWriteTime);
    facts.changedNs =
        basic.ChangeTime.QuadPart != 0 &&
                win32::volumeKeepsChangeTimes(file.get(), information.dwVolumeSerialNumber)
            ? nanoseconds(basic.ChangeTime.QuadPart)
            : kNoChangeTime;
    facts.device = information.dwVolumeSerialNumber;
    facts.fileId = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return facts;
}

// Windows looks names up from the volume's root whatever is open; the whole
// path is the lookup.
FolderFacts::FolderFacts(std::string folder) : folder_(std::move(folder)) {}

FolderFacts::~FolderFacts() = default;

std::optional<FileFacts> FolderFacts::of(const std::string& relativePath) const {
    return fileFactsOf(folder_ + relativePath);
}

}  // namespace platform
