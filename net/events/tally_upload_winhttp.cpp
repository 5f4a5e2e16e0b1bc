// The Windows upload: the system's WinHTTP instead of libcurl, with the same
// outcome; curlCode carries the WinHTTP error number there.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "net/events/tally_upload.h"
#include "net/proxy_choice.h"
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
// trickles its answer keeps every step inside its own limit. Once the whole
// time has passed, a guard thread closes the request handle, which breaks
// off the step under way where the system allows, and no later step starts.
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
    // Closed outside the lock: the close may wait for the step under way,
    // whose caller may be asking for the handle.
    void closeAfter(std::chrono::milliseconds limit) {
        Internet expired;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, limit, [this] { return finished_; })) {
                expired = std::move(request_);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    Internet request_;
    std::thread guard_;
};

// The answer's body carries nothing the uploader uses. Each read asks only
// for what has arrived: a read of more waits until it has all of it, which
// a trickling peer would stretch past any limit. False when the time ran out.
bool discardBody(RequestDeadline& request) {
    char discard[4096];
    DWORD available = 0;
    DWORD got = 0;
    while (::WinHttpQueryDataAvailable(request.get(), &available) && available > 0 &&
           ::WinHttpReadData(request.get(), discard, std::min<DWORD>(available, sizeof discard),
                             &got) &&
           got > 0) {
    }
    return request.get() != nullptr;
}

// The proxy our own client would take to the endpoint: the setting, the
// environment, else the user's system proxy and its bypass list.
ProxyRoute routeTo(const std::string& endpoint, const std::string& proxy) {
    std::optional<HttpTarget> target = parseUrl(endpoint);
    return target ? chooseProxy({proxy, proxyEnvironment(), platform::userSystemProxy()},
                                target->origin)
                  : ProxyRoute{};
}

void setProxyCredentials(HINTERNET request, const HttpProxy& proxy) {
    if (!proxy.hasCredentials()) {
        return;
    }
    std::wstring user = platform::win32::widen(proxy.user);
    std::wstring password = platform::win32::widen(proxy.password);
    ::WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME, user.data(),
                       static_cast<DWORD>(user.size()));
    ::WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD, password.data(),
                       static_cast<DWORD>(password.size()));
}

}  // namespace

CurlLibraryScope::CurlLibraryScope() = default;
CurlLibraryScope::~CurlLibraryScope() = default;

UploadOutcome postTallyReport(const std::string& endpoint, const std::string& headerEntry,
                              const std::string& body, std::chrono::milliseconds limit,
                              const std::string& proxy) {
    Target target;
    if (!crack(endpoint, target)) {
        return transferFailure(::GetLastError());
    }
    const ProxyRoute route = routeTo(endpoint, proxy);
    const std::wstring proxyName =
        route.proxy ? platform::win32::widen(route.proxy->hostPort) : L"";
    Internet session(::WinHttpOpen(
        L"Vela", route.proxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
        route.proxy ? proxyName.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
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
    // Some WinHTTPs wait for the answer's head without any limit unless told.
    DWORD headWait = static_cast<DWORD>(step);
    ::WinHttpSetOption(opened.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headWait,
                       sizeof headWait);
    if (route.proxy) {
        setProxyCredentials(opened.get(), *route.proxy);
    }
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
    if (!discardBody(request)) {
        return transferFailure(ERROR_WINHTTP_TIMEOUT);
    }
    UploadOutcome outcome;
    outcome.status = UploadOutcome::Status::kCompleted;
    outcome.responseCode = static_cast<long>(status);
    return outcome;
}
