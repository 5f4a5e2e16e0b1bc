#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// An open registry key, closed with the object.
class RegistryKey {
  public:
    RegistryKey() = default;
    // Opens root\path for access; when create, makes it if it is missing.
    RegistryKey(HKEY root, const std::string& path, REGSAM access, bool create);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool ok() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

}  // namespace platform::win32
