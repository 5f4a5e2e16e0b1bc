#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The Windows browser control renders pages in an old mode unless the
// program's value under FEATURE_BROWSER_EMULATION names the installed
// browser's version. What to do about that value, from what the registry
// holds. Other systems have no such control and never ask.
struct BrowserEmulation {
    enum class Action {
        kKeep,       // a value is there already, whatever its number
        kNoBrowser,  // no installed version could be read
        kWrite,      // write value
    };
    Action action;
    uint32_t value = 0;
};

// installedVersion: the browser's "svcVersion" text, such as "11.0.19041.1".
BrowserEmulation decideBrowserEmulation(bool valueExists,
                                        const std::optional<std::string>& installedVersion);
