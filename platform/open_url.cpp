/*
 * Decides whether an address is http or https with something after the slashes.
 */
#include "platform/open_url.h"

#include <cctype>

namespace platform {

namespace {

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only text is lowered, so prefix must be in lower case; the cast keeps bytes above 127
        // valid for tolower.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isWebUrl(const std::string& url) {
    for (const std::string scheme : {"http://", "https://"}) {
        if (startsWithNoCase(url, scheme) && url.size() > scheme.size() &&
            url[scheme.size()] != '/') {
            return true;
        }
    }
    return false;
}

}  // namespace platform
