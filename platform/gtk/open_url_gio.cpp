#include <gio/gio.h>

#include "base/log.h"
#include "platform/open_url.h"

namespace platform {

bool openUrl(const std::string& url) {
    if (!isWebUrl(url)) {
        logError(MAIN, "Refused to open %s", url.c_str());
        return false;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        logError(MAIN, "Open %s err: %s", url.c_str(), error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    return true;
}

}  // namespace platform
