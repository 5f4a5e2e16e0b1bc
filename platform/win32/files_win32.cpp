#include <windows.h>

#include "platform/files.h"
#include "platform/win32/wide_text.h"

namespace platform {

using win32::narrow;
using win32::widen;

std::string nativePath(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

bool isDirectory(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(widen(nativePath(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool createDirectory(const std::string& path) {
    return ::CreateDirectoryW(widen(nativePath(path)).c_str(), nullptr) != 0;
}

std::optional<uint64_t> fileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(widen(nativePath(path)).c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Windows starts any file by its name; there is no run bit to give.
bool makeRunnableIfProgram(const std::string&) {
    return true;
}

std::string executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return narrow(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Names on Windows do not differ by letter case, so the plain name finds the
// stored file however its case was written.
std::optional<std::string> findInFolderNoCase(const std::string& folder, const std::string& name) {
    if (fileSizeOf(folder + name)) {
        return folder + name;
    }
    return std::nullopt;
}

}  // namespace platform
