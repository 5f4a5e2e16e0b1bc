#include <windows.h>
#include <winhttp.h>

#include "platform/system_proxy.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The system allocates the texts of its answer; each is handed back to it.
std::string takeText(LPWSTR text) {
    if (!text) {
        return {};
    }
    std::string narrow = win32::narrow(text);
    ::GlobalFree(text);
    return narrow;
}

}  // namespace

SystemProxy userSystemProxy() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) {
        return {};
    }
    takeText(config.lpszAutoConfigUrl);
    SystemProxy proxy;
    proxy.servers = takeText(config.lpszProxy);
    proxy.bypass = takeText(config.lpszProxyBypass);
    return proxy;
}

}  // namespace platform
