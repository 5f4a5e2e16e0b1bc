#pragma once

#include <cstdint>
#include <string>

// The text after the last '\' or '/', whichever comes later: Windows paths
// often join a system folder written with '\' to names written with '/'.
// Empty when the path ends with a separator.
std::string fileNamePart(const std::string& path);

// toForward: every '\' becomes '/' and doubled '/' collapse; otherwise the
// reverse.
void normalizeSeparators(std::string& path, bool toForward);

// Creates every missing directory along the path, the last component
// included. Logs "Create directory error: %s" and stops at the first failure.
bool makeDirs(const std::string& path);
// The same without the last component (a file name).
bool makeParentDirs(const std::string& filePath);

bool fileExists(const std::string& path);
// Low 32 bits of the file's size, or 0xFFFFFFFF when there is no such file.
uint32_t fileSize(const std::string& path);
// The running program's folder, ending with a separator.
std::string programFolder();
