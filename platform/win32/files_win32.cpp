/*
 * Carries out file and folder work through Win32 calls, turning each path into wide text just
 * before it is used. Failure comes back as false, null or an empty result, without the error code.
 * Listing a folder and deleting a tree share one enumeration helper, and a link is removed as an
 * entry of its own, so what it points to stays. To replace a file durably, the data is flushed
 * first and the finished file then renamed over the old one.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <random>

#include "platform/files.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide_path.h"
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
    const DWORD attributes = ::GetFileAttributesW(win32::widePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FILE* openFile(const std::string& path, const char* mode) {
    return ::_wfopen(win32::widePath(path).c_str(), widen(mode).c_str());
}

bool createDirectory(const std::string& path) {
    return ::CreateDirectoryW(win32::widePath(path).c_str(), nullptr) != 0;
}

std::optional<uint64_t> fileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win32::widePath(path).c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. Widening before the
    // shift keeps the high half from being lost.
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Windows starts any file by its name; there is no run bit to give.
bool makeRunnableIfProgram(const std::string&) {
    return true;
}

// Junctions and symbolic links are both reparse points; neither is followed.
EntryKind entryKind(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(win32::widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return EntryKind::kMissing;
    }
    // Tested before the directory bit, because a junction carries both bits and would otherwise
    // pass for a plain folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return EntryKind::kLink;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return EntryKind::kDirectory;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) ? EntryKind::kOther : EntryKind::kFile;
}

FILE* createNewFile(const std::string& path) {
    // CREATE_NEW fails on any name that exists, a link to nowhere included.
    HANDLE handle =
        ::CreateFileW(win32::widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    // Ownership moves up step by step: the descriptor takes over the handle, then the stream takes
    // over the descriptor. Each failure path therefore closes just the outermost owner reached so
    // far, and the caller ends it all with fclose.
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        return nullptr;
    }
    FILE* file = ::_fdopen(descriptor, "wb");
    if (!file) {
        ::_close(descriptor);
    }
    return file;
}

bool seekTo(FILE* file, uint64_t offset) {
    return ::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool flushToDisk(FILE* file) {
    // The stream's own buffer has to reach the system first, since FlushFileBuffers knows nothing
    // of bytes still held by the C library.
    if (std::fflush(file) != 0) {
        return false;
    }
    const intptr_t handle = ::_get_osfhandle(::_fileno(file));
    return handle != -1 && ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

// Written through, so that the new name is on the disk when this returns, as
// the data was flushed before.
bool renameEntry(const std::string& from, const std::string& to) {
    return ::MoveFileExW(win32::widePath(from).c_str(), win32::widePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A link to a folder is removed as a folder, which removes the link alone.
bool removeEntry(const std::string& path) {
    const std::wstring wide = win32::widePath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return ::RemoveDirectoryW(wide.c_str()) != 0;
    }
    // DeleteFileW refuses a real folder, so such a path gives false here; removeTree is the call
    // for folders.
    return ::DeleteFileW(wide.c_str()) != 0;
}

namespace {

// A search handle must be closed with FindClose, not CloseHandle, hence a deleter of its own.
struct FindClose {
    void operator()(HANDLE search) const { ::FindClose(search); }
};

// Calls visit with each entry of folder but "." and "..". False when the
// folder cannot be read.
template <typename Visit>
bool forEachEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::unique_ptr<void, FindClose> owner(search);
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            visit(name, entry.dwFileAttributes);
        }
    } while (::FindNextFileW(search, &entry));
    // FindNextFileW returns zero both at the end and on an error, and only the last error tells
    // them apart. It is read before owner closes the search, which could overwrite it.
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

// Deletes depth first, because RemoveDirectoryW takes only an empty folder. A failed entry does
// not stop the others: as much as possible is removed, and the result is true only if the listing
// and each deletion succeeded.
bool removeTreeWide(const std::wstring& folder) {
    bool removed = true;
    const bool listed = forEachEntry(folder, [&](const std::wstring& name, DWORD attributes) {
        const std::wstring path = folder + L"\\" + name;
        bool gone;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            gone = ::DeleteFileW(path.c_str()) != 0;
        } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // Removes the link to a folder without entering it; recursing here would delete the
            // contents of the link's target.
            gone = ::RemoveDirectoryW(path.c_str()) != 0;
        } else {
            gone = removeTreeWide(path);
        }
        removed = removed && gone;
    });
    return ::RemoveDirectoryW(folder.c_str()) != 0 && listed && removed;
}

}  // namespace

bool removeTree(const std::string& path) {
    // The root needs the same care as the entries below it: enumerating a link would list and
    // delete the files of its target.
    if (entryKind(path) == EntryKind::kLink) {
        return removeEntry(path);
    }
    return removeTreeWide(win32::widePath(path));
}

std::optional<std::string> makeUniqueFolder(const std::string& prefix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // sizeof counts the terminating zero, so it is 37 for 36 characters, and the last valid index
    // is 37 - 2 = 35.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = nativePath(prefix);
        for (int i = 0; i < 6; ++i) {
            path += kLetters[pick(random)];
        }
        if (::CreateDirectoryW(win32::widePath(path).c_str(), nullptr)) {
            return path;
        }
        // Only a name already taken is worth another draw. Other errors, such as a missing parent
        // folder, would repeat with each name, so they end the search at once.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    // A listing that breaks off midway also counts as unreadable, and the names gathered so far
    // are dropped. The names carry no folder in front.
    if (!forEachEntry(win32::widePath(path),
                      [&](const std::wstring& name, DWORD) { names.push_back(narrow(name)); })) {
        return std::nullopt;
    }
    return names;
}

std::optional<std::string> canonicalPath(const std::string& path) {
    // Opening the entry follows every link on the way; backup semantics lets
    // a folder be opened too.
    win32::Handle entry(::CreateFileW(win32::widePath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (entry.get() == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(entry.get(), buffer.data(),
                                                         static_cast<DWORD>(buffer.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return std::nullopt;
        }
        // On success the length leaves out the terminating zero; when the buffer is too small it
        // is the size needed, zero included. A path of 300 characters first gives 301 for the
        // buffer of 260, then 300 for the one of 301, which passes this test.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(length);
    }
    // The result starts with "\\?\"; the caller wants a plain drive path.
    const std::wstring longPrefix = L"\\\\?\\";
    if (buffer.compare(0, longPrefix.size(), longPrefix) == 0) {
        buffer.erase(0, longPrefix.size());
    }
    // '/' between the parts, as on Linux: callers compare canonical paths
    // by prefix with a '/' appended.
    std::string canonical = narrow(buffer);
    for (char& c : canonical) {
        if (c == '\\') {
            c = '/';
        }
    }
    return canonical;
}

std::string executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A path that does not fit is cut off and the buffer's full size returned, with no hint of
        // the size needed. The buffer therefore doubles, from 260 to 520 and on, until the length
        // stays below it.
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
    // The two parts are joined as they are, so folder must end with a separator. The result keeps
    // the letter case the caller wrote, not the stored one.
    if (fileSizeOf(folder + name)) {
        return folder + name;
    }
    return std::nullopt;
}

}  // namespace platform
