#pragma once

#include <string>

namespace platform::win32 {

// The path as the wide file calls take it: '\' between the parts, and a path
// too long for the plain form (MAX_PATH) as the "\\?\" form of its full
// path, which has no such limit. That form passes the name to the file
// system untouched, so it is made from the full path, "." and ".." resolved.
std::wstring widePath(const std::string& path);

// The path without a leading "\\?\" (or "\\?\UNC\", which becomes "\\").
std::wstring withoutLongPrefix(const std::wstring& path);

}  // namespace platform::win32
