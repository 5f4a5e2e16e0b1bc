#pragma once

#include <string>

// Our byte strings are in the system's narrow code page; the file and
// process calls underneath take UTF-16, so names in any script the code page
// holds (Chinese folder names on a Chinese system) reach the system intact.
namespace platform::win32 {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

}  // namespace platform::win32
