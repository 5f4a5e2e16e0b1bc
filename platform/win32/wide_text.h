#pragma once

#include <string>

// Our byte strings are UTF-8 on Windows as on Linux; every call to the
// system takes UTF-16 through these, so a name in any script reaches the
// system intact whatever the system's narrow code page (a Chinese folder on
// an English system, an accented user name on a Chinese one).
namespace platform::win32 {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

}  // namespace platform::win32
