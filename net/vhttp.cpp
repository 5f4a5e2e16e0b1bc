#include "net/vhttp.h"

#include "base/log.h"
#include "base/text.h"
#include "base/tick_count.h"
#include "net/connection.h"
#include "net/http_response_head.h"
#include "net/transfer_pacing.h"

namespace {

constexpr uint16_t kHttpPort = 80;

std::string formBody(const std::map<std::string, std::string>& fields) {
    std::string body;
    for (const auto& [key, value] : fields) {
        body += (body.empty() ? "" : "&") + key + "=" + value;
    }
    return body;
}

bool sendWhole(Connection& connection, const std::string& text) {
    return connection.sendAll(text.data(), static_cast<int32_t>(text.size())) ==
           static_cast<int32_t>(text.size());
}

}  // namespace

RefPtr<MemStream> VHttp::request(const std::string& host, const std::string& path,
                                 int32_t timeoutMs, uint32_t attempts, uint32_t rangeStart,
                                 int32_t rangeLength) {
    return fetch(host, path, {timeoutMs, attempts, rangeStart, rangeLength}, 0);
}

RefPtr<MemStream> VHttp::requestUrl(const std::string& url, int32_t timeoutMs, uint32_t attempts,
                                    uint32_t rangeStart, int32_t rangeLength) {
    return fetchUrl(url, {timeoutMs, attempts, rangeStart, rangeLength}, 0);
}

RefPtr<MemStream> VHttp::fetchUrl(const std::string& url, const Options& options,
                                  int32_t redirects) {
    std::string rest = url;
    if (equalsNoCase(rest.substr(0, 7), "http://")) {
        rest.erase(0, 7);
    }
    size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        return {};
    }
    return fetch(rest.substr(0, slash), rest.substr(slash), options, redirects);
}

RefPtr<MemStream> VHttp::fetch(const std::string& host, const std::string& path,
                               const Options& options, int32_t redirects) {
    bytesReceived_ = 0;
    expectedLength_ = 0;
    progressThreshold_ = 0;
    statusCode_ = 0;
    responseHeaders_.clear();
    Call call(host, path, options);
    for (uint32_t attempts = 0; attempts < options.attempts && !abortRequested(); ++attempts) {
        RefPtr<MemStream> result;
        switch (attempt(call, result)) {
            case Outcome::kDone:
                return result;
            case Outcome::kRedirect:
                return followRedirect(call, redirects);
            case Outcome::kRetry:
                break;
        }
    }
    return {};
}

RefPtr<MemStream> VHttp::followRedirect(const Call& call, int32_t redirects) {
    if (redirects >= kMaxRedirects) {
        logError(MAIN, "Too many redirects");
        return {};
    }
    std::string location = responseHeader("Location");
    if (!location.empty() && location[0] == '/') {
        location = call.host + location;
    }
    return fetchUrl(location, call.options, redirects + 1);
}

VHttp::Outcome VHttp::attempt(Call& call, RefPtr<MemStream>& result) {
    if (!connectAndSend(call)) {
        return Outcome::kRetry;
    }
    // An abort that came before this connection existed could not wake it.
    if (abortRequested()) {
        return Outcome::kDone;
    }
    Connection& connection = *connector_.connection();
    switch (readHead(connection, call)) {
        case HeadResult::kRetry:
            return Outcome::kRetry;
        case HeadResult::kRefused:
            return Outcome::kDone;
        case HeadResult::kRead:
            break;
    }
    if (statusCode_ == 200 || statusCode_ == 206) {
        startReadout();
        return call.chunked ? readChunkedBody(connection, call, result)
                            : readLengthBody(connection, call, result);
    }
    if (statusCode_ == 302) {
        return Outcome::kRedirect;
    }
    logError(MAIN, "Err status code %d", statusCode_);
    return Outcome::kDone;
}

bool VHttp::connectAndSend(const Call& call) {
    std::string form = formBody(formFields);
    std::string text = requestText(call, form.size());
    connector_.close();
    connector_.server = serverOverride.empty() ? call.host : serverOverride;
    connector_.usePresetAddress = false;
    connector_.blockingAfterConnect = true;
    connector_.defaultPort = kHttpPort;
    if (!connector_.connect(call.options.timeoutMs)) {
        logError(MAIN, "connect err");
        return false;
    }
    Connection& connection = *connector_.connection();
    return sendWhole(connection, text) && (form.empty() || sendWhole(connection, form));
}

std::string VHttp::requestText(const Call& call, size_t formLength) const {
    std::string text = (formFields.empty() ? "GET " : "POST ") + call.path + " HTTP/1.1\r\n";
    text += "Host: " + call.host + "\r\n";
    text += "Accept: */*\r\n";
    if (!userAgent.empty()) {
        text += "User-Agent: " + userAgent + "\r\n";
    }
    const Options& options = call.options;
    if (options.rangeStart > 0 || bytesReceived_ > 0) {
        text += "Range: bytes=" + std::to_string(bytesReceived_ + options.rangeStart) + "-";
        if (options.rangeLength > 0) {
            uint32_t last = options.rangeStart + static_cast<uint32_t>(options.rangeLength) - 1;
            text += std::to_string(last);
        }
        text += "\r\n";
    }
    text += "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n";
    if (!formFields.empty()) {
        text += "Content-Type: application/x-www-form-urlencoded\r\n";
        text += "Content-Length: " + std::to_string(formLength) + "\r\n";
    }
    return text + "\r\n";
}

VHttp::HeadResult VHttp::readHead(Connection& connection, Call& call) {
    char line[Connection::kLineBufferSize];
    statusCode_ = 0;
    int32_t length = connection.readLine(line, call.options.timeoutMs);
    if (length <= 0) {
        logError(MAIN, "Read command line err");
        return HeadResult::kRetry;
    }
    StatusLine status = parseStatusLine(line);
    if (status.failure) {
        logError(MAIN, "%s", status.failure);
        return HeadResult::kRefused;
    }
    statusCode_ = status.code;

    bool ranged = false;
    int32_t lines = 0;
    uint32_t headBytes = static_cast<uint32_t>(length);
    while ((length = connection.readLine(line, call.options.timeoutMs)) > 0) {
        headBytes += static_cast<uint32_t>(length);
        if (++lines > kMaxHeaderLines || headBytes > kMaxHeaderBytes) {
            logError(MAIN, "Response header too large");
            return HeadResult::kRefused;
        }
        noteHeader(line, call, ranged);
    }
    if (!ranged) {
        bytesReceived_ = 0;
        call.heldBody.reset();
    }
    if (length < 0) {
        logError(MAIN, "read err");
        return HeadResult::kRetry;
    }
    return HeadResult::kRead;
}

void VHttp::noteHeader(const std::string& line, Call& call, bool& ranged) {
    std::string name;
    std::string value;
    if (!splitHeaderLine(line, name, value)) {
        return;
    }
    if (equalsNoCase(name, "Content-Length")) {
        call.announcedLength = parseContentLength(value).value_or(0);
    } else if (equalsNoCase(name, "Content-Range")) {
        ranged = true;
    } else if (equalsNoCase(name, "Transfer-Encoding") && equalsNoCase(value, "chunked")) {
        call.chunked = true;
    }
    responseHeaders_[name] = value;
}

std::string VHttp::responseHeader(const std::string& name) const {
    for (const auto& [key, value] : responseHeaders_) {
        if (equalsNoCase(key, name)) {
            return value;
        }
    }
    return {};
}

void VHttp::setPaused(bool paused) {
    paused_ = paused;
    restartReadout();
}

void VHttp::abort() {
    connector_.abort();
}

void VHttp::clearAbort() {
    connector_.clearAbort();
}

bool VHttp::abortRequested() const {
    return connector_.aborted();
}

void VHttp::restartReadout() {
    readoutStartTick = tickCount();
    readoutBytes = 0;
}

void VHttp::startReadout() {
    if (!speedTracking) {
        return;
    }
    rateKBps = 0;
    rateElapsedMs = 0;
    uint32_t unset = 0;
    readoutStartTick.compare_exchange_strong(unset, tickCount());
}

void VHttp::countReadout(uint32_t n) {
    if (!speedTracking) {
        return;
    }
    uint64_t bytes = readoutBytes.fetch_add(n) + n;
    RateReading reading = averageRate(tickCount(), readoutStartTick.load(), bytes);
    rateElapsedMs = reading.elapsedMs;
    if (reading.settled) {
        rateKBps = reading.kibPerSecond;
    }
}

void VHttp::reportProgress() {
    if (!callback) {
        return;
    }
    if (auto percent = progressToReport(bytesReceived_, expectedLength_, progressThreshold_)) {
        callback->onProgress(*percent);
    }
}
