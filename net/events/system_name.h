#pragma once

#include <optional>
#include <string>

#include "platform/system_info.h"

// The name of the running system, sent as the device model of every usage
// event: a Windows version name, elsewhere the system's own pretty name, or
// "Unknown System". Asked afresh at every call.
std::string GetSystemName();

// GetSystemName() from given facts: the Windows name when there is a Windows
// version, else the PRETTY_NAME of the os-release file at osReleasePath.
std::string systemName(const std::optional<platform::WindowsVersion>& windows,
                       const std::string& osReleasePath);

std::string windowsVersionName(const platform::WindowsVersion& version);

// Empty when the file cannot be read or names no PRETTY_NAME.
std::string prettyNameFromOsRelease(const std::string& path);
