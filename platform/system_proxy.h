#pragma once

#include <string>

namespace platform {

// The proxy the user chose for the whole system, as the system words it;
// both texts empty when there is none or the system keeps no such choice.
// On Windows the user's manual proxy (Internet Options): servers is either
// "host:port" for every scheme or "http=host:port;https=host:port;...", and
// bypass a ';'-separated list of host patterns with '*' and "<local>".
// An automatic configuration script is not followed.
struct SystemProxy {
    std::string servers;
    std::string bypass;
};

SystemProxy userSystemProxy();

}  // namespace platform
