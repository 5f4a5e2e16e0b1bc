/*
 * Opens a web address with the program the user's system has set for it; an address that
 * isWebUrl() rejects never reaches the shell, and either failure is reported.
 */
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/failure_report.h"
#include "platform/open_url.h"
#include "platform/win32/wide_text.h"

namespace platform {

bool openUrl(const std::string& url) {
    if (!isWebUrl(url)) {
        reportFailure("Refused to open " + url);
        return false;
    }
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", win32::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW signals success with a value above 32.
    if (result <= 32) {
        reportFailure("Open " + url + " err: " + std::to_string(static_cast<int>(result)));
        return false;
    }
    return true;
}

}  // namespace platform
