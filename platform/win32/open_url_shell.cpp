#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "base/log.h"
#include "platform/open_url.h"
#include "platform/win32/wide_text.h"

namespace platform {

bool openUrl(const std::string& url) {
    if (!isWebUrl(url)) {
        logError(MAIN, "Refused to open %s", url.c_str());
        return false;
    }
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", win32::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) {
        logError(MAIN, "Open %s err: %d", url.c_str(), static_cast<int>(result));
        return false;
    }
    return true;
}

}  // namespace platform
