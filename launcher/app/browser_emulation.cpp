/*
 * Turns the installed browser's version text into the value to write: its leading number times
 * 1000, unless a value is already stored.
 */
#include "launcher/app/browser_emulation.h"

#include <cstdlib>

#include "base/text.h"

BrowserEmulation decideBrowserEmulation(bool valueExists,
                                        const std::optional<std::string>& installedVersion) {
    if (valueExists) {
        return {BrowserEmulation::Action::kKeep};
    }
    long major = 0;
    if (installedVersion) {
        const std::vector<std::string> pieces = splitText(*installedVersion, ".");
        if (!pieces.empty()) {
            major = std::atol(pieces[0].c_str());
        }
    }
    // Missing, empty and non-numeric versions all arrive here as 0, since atol gives 0 without
    // leading digits.
    if (major <= 0) {
        return {BrowserEmulation::Action::kNoBrowser};
    }
    return {BrowserEmulation::Action::kWrite, static_cast<uint32_t>(major) * 1000};
}
