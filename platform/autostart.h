#pragma once

#include <memory>
#include <string>

namespace platform {

// Starting a program when the person next logs on to the desktop.
class Autostart {
  public:
    virtual ~Autostart() = default;
    // programPath is started without arguments; displayName is how the
    // desktop's session settings list it. False when it cannot be recorded.
    virtual bool enable(const std::string& displayName, const std::string& programPath) = 0;
    // True also when nothing was recorded.
    virtual bool disable() = 0;
};

// The entry called entryName. On POSIX desktops an XDG autostart file
// "<entryName>.desktop" in the "autostart" folder of the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config); configRoot replaces that folder.
std::unique_ptr<Autostart> openAutostart(const std::string& entryName,
                                         const std::string& configRoot = "");

}  // namespace platform
