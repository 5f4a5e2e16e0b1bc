#pragma once

#include <string>

namespace platform {

// Pages and servers can hand us addresses, so only web addresses reach the
// desktop's handler: a file: or custom scheme there could start programs.
bool isWebUrl(const std::string& url);

// Opens url with the desktop's default handler. Anything but a web address
// is logged and refused; false when refused or the handler cannot start.
bool openUrl(const std::string& url);

}  // namespace platform
