/*
 * Maps a whole file read-only into memory, so its bytes can be read through data_ and size_ until
 * close() or the next open(). A failed open leaves both empty.
 */
#include <windows.h>

#include "platform/posix/mapped_file.h"
#include "platform/win32/wide_path.h"

namespace platform {

bool MappedFile::open(const std::string& path) {
    close();
    HANDLE file = ::CreateFileW(win32::widePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = ::GetFileSizeEx(file, &size) && static_cast<uint64_t>(size.QuadPart) <= SIZE_MAX;
    // Windows cannot map a file of zero length, so an empty file skips this step and opens
    // successfully with data_ null and size_ 0.
    if (ok && size.QuadPart > 0) {
        // The view keeps the mapping, and the mapping the file, alive.
        HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        void* view = mapping ? ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (mapping) {
            ::CloseHandle(mapping);
        }
        ok = view != nullptr;
        data_ = static_cast<uint8_t*>(view);
        size_ = ok ? static_cast<size_t>(size.QuadPart) : 0;
    }
    ::CloseHandle(file);
    return ok;
}

// Resetting both fields makes a second call harmless; open() relies on this by calling it first.
void MappedFile::close() {
    if (data_) {
        ::UnmapViewOfFile(data_);
    }
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
