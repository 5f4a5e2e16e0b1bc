/*
 * Hands web addresses to the desktop's default handler through GIO, and turns both a refused
 * address and a failed launch into a failure report and false.
 */
#include <gio/gio.h>

#include "platform/failure_report.h"
#include "platform/open_url.h"

namespace platform {

bool openUrl(const std::string& url) {
    if (!isWebUrl(url)) {
        reportFailure("Refused to open " + url);
        return false;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        reportFailure("Open " + url + " err: " + (error ? error->message : ""));
        g_clear_error(&error);
        return false;
    }
    return true;
}

}  // namespace platform
