// The Windows upload: the system's WinHTTP instead of libcurl, with the same
// outcome; curlCode carries the WinHTTP error number there.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "net/events/tally_upload.h"
#include "platform/win32/wide_text.h"

namespace {

struct InternetClose {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetClose>;

UploadOutcome transferFailure(DWORD error) {
    UploadOutcome outcome;
    outcome.status = UploadOutcome::Status::kTransferFailed;
    outcome.curlCode = static_cast<int>(error);
    outcome.reason = "WinHTTP error " + std::to_string(error);
    return outcome;
}

// The parts of an address that a request needs.
struct Target {
    std::wstring host;
    std::wstring path;
    INTERNET_PORT port = 0;
    bool secure = false;
};

bool crack(const std::string& endpoint, Target& target) {
    const std::wstring wide = platform::win32::widen(endpoint);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) {
        return false;
    }
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    target.port = parts.nPort;
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
}

// WinHTTP bounds each step of a request, never the whole: a peer that
// trickles its answer keeps every step inside its own limit. Closing the
// request handle breaks off the step under way, so a guard thread closes it
// once the whole time has passed.
class RequestDeadline {
  public:
    RequestDeadline(Internet request, std::chrono::milliseconds limit)
        : request_(std::move(request)), guard_([this, limit] { closeAfter(limit); }) {}
    ~RequestDeadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        guard_.join();
    }
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

    // Null once the time has passed.
    HINTERNET get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_.get();
    }

  private:
    void closeAfter(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, limit, [this] { return finished_; })) {
            request_.reset();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    Internet request_;
    std::thread guard_;
};

}  // namespace

CurlLibraryScope::CurlLibraryScope() = default;
CurlLibraryScope::~CurlLibraryScope() = default;

UploadOutcome postTallyReport(const std::string& endpoint, const std::string& headerEntry,
                              const std::string& body, std::chrono::milliseconds limit) {
    Target target;
    if (!crack(endpoint, target)) {
        return transferFailure(::GetLastError());
    }
    Internet session(::WinHttpOpen(L"Vela", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        return transferFailure(::GetLastError());
    }
    Internet connection(::WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
    Internet opened(
        connection ? ::WinHttpOpenRequest(connection.get(), L"POST", target.path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          target.secure ? WINHTTP_FLAG_SECURE : 0)
                   : nullptr);
    if (!opened) {
        return transferFailure(::GetLastError());
    }
    const int step = static_cast<int>(limit.count());
    ::WinHttpSetTimeouts(opened.get(), step, step, step, step);
    RequestDeadline request(std::move(opened), limit);
    const std::wstring headers = platform::win32::widen(headerEntry) +
                                 L"\r\nContent-Type: application/x-www-form-urlencoded";
    if (!::WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(-1L),
                              const_cast<char*>(body.data()), static_cast<DWORD>(body.size()),
                              static_cast<DWORD>(body.size()), 0) ||
        !::WinHttpReceiveResponse(request.get(), nullptr)) {
        return transferFailure(request.get() ? ::GetLastError() : ERROR_WINHTTP_TIMEOUT);
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    ::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    // The answer's body carries nothing the uploader uses.
    char discard[4096];
    DWORD got = 0;
    while (::WinHttpReadData(request.get(), discard, sizeof discard, &got) && got > 0) {
    }
    if (!request.get()) {
        return transferFailure(ERROR_WINHTTP_TIMEOUT);
    }
    UploadOutcome outcome;
    outcome.status = UploadOutcome::Status::kCompleted;
    outcome.responseCode = static_cast<long>(status);
    return outcome;
}
