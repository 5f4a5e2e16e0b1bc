#pragma once

#include <string>

// MD5 of the file's bytes as 32 lower-case hexadecimal digits. A file that
// cannot be opened contributes no bytes, so the result is the MD5 of nothing.
std::string md5OfFile(const std::string& path);
