#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// File-system facts and changes that the portable code cannot make through
// the C runtime alone. Paths are byte strings; both '\' and '/' separate.
namespace platform {

// The path as the system's file calls take it ('\' becomes '/' here).
std::string nativePath(std::string path);

bool isDirectory(const std::string& path);
bool createDirectory(const std::string& path);
// Size of the file named by path, or nothing when there is none.
std::optional<uint64_t> fileSizeOf(const std::string& path);
// Delivered files carry no run bit of their own: one that starts like a
// program of this system (an ELF file or a "#!" script) gets it, so that a
// delivered client or updater can be started. False only when that fails.
bool makeRunnableIfProgram(const std::string& path);
// What stands at a path, looked at without following a link there.
enum class EntryKind { kMissing, kFile, kDirectory, kLink, kOther };
EntryKind entryKind(const std::string& path);

// std::fopen of path: on Windows through the wide call, so that any name
// opens whatever the system's code page.
FILE* openFile(const std::string& path, const char* mode);
// A new file opened for writing, created only when nothing (not even a link)
// stands at path yet; null otherwise.
FILE* createNewFile(const std::string& path);
// Moves the stream's position to a byte offset from the start; offsets
// beyond 2 GiB too.
bool seekTo(FILE* file, uint64_t offset);

// Flushes the stream and asks the system to put its bytes on the disk.
bool flushToDisk(FILE* file);
// Moves from's entry to to in one step; an entry at to (a file, or a link,
// which is not followed) is replaced.
bool renameEntry(const std::string& from, const std::string& to);
// Removes the entry itself: a link goes, its target stays.
bool removeEntry(const std::string& path);
// Removes a folder with everything below it; links inside are removed, never
// followed.
bool removeTree(const std::string& path);
// A new empty folder whose name is prefix followed by a few random letters.
std::optional<std::string> makeUniqueFolder(const std::string& prefix);
// The names in a folder, "." and ".." left out; nothing when it cannot be read.
std::optional<std::vector<std::string>> folderEntries(const std::string& path);
// The absolute path with every link resolved, or nothing when it does not exist.
std::optional<std::string> canonicalPath(const std::string& path);

// Full path of the running program's file.
std::string executablePath();

// folder + name when that exists, else the entry of folder whose name differs
// from name only in ASCII letter case: names written for Windows, where case
// does not count, still find the file a delivery stored in lower case.
// Nothing when there is neither.
std::optional<std::string> findInFolderNoCase(const std::string& folder, const std::string& name);

}  // namespace platform
