#pragma once

#include <cstddef>
#include <string>

// MD5 of the file's bytes as 32 lower-case hexadecimal digits. A file that
// cannot be opened contributes no bytes, so the result is the MD5 of nothing.
std::string md5OfFile(const std::string& path);

// The same for bytes in memory.
std::string md5OfData(const void* data, size_t size);
