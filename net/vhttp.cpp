/*
 * Fetches a resource over HTTP or HTTPS into a body sink, with retries, redirects, proxies and a
 * connection kept between requests. The request methods build a Call and pass it to fetch, which
 * repeats attempt; there exchange opens or reuses the connection, sends the request and reads the
 * head, and afterHead chooses between body, redirect and failure. Status, headers, byte counts and
 * the failure live in the object, so it can carry one request at a time. fail records whether a
 * failure is transient, which is what fetch looks at before it tries again.
 */
#include "net/vhttp.h"

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "base/tick_count.h"
#include "net/attempt_pacing.h"
#include "net/connection.h"
#include "net/gzip_body.h"
#include "net/memory_body_sink.h"
#include "net/proxy_tunnel.h"
#include "net/tls_client.h"
#include "net/transfer_pacer.h"

namespace {

constexpr size_t kLargestBlock = 64 * 1024;

std::string formBody(const std::map<std::string, std::string>& fields) {
    std::string body;
    for (const auto& [key, value] : fields) {
        body += (body.empty() ? "" : "&") + key + "=" + value;
    }
    return body;
}

// A partial send counts as a failure, since the server would be left waiting for the rest.
bool sendWhole(Connection& connection, const std::string& text) {
    return connection.sendAll(text.data(), static_cast<int32_t>(text.size())) ==
           static_cast<int32_t>(text.size());
}

// A GET asked again elsewhere is still the same GET, whatever the status.
bool isFollowedRedirect(int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string timedOut(int32_t timeoutMs) {
    return "timed out after " + std::to_string(timeoutMs) + " ms";
}

}  // namespace

// Mixing the object's address into the seed keeps objects made in the same tick from drawing the
// same retry pauses.
VHttp::VHttp()
    : block_(kLargestBlock),
      random_(static_cast<uint32_t>(tickCount() ^ reinterpret_cast<uintptr_t>(this))) {}

VHttp::~VHttp() = default;

RefPtr<MemStream> VHttp::request(const std::string& host, const std::string& path,
                                 int32_t timeoutMs, uint32_t attempts, uint64_t rangeStart,
                                 int64_t rangeLength) {
    MemoryBodySink sink;
    // A body kept in memory is held to the smaller of the configured limit and what the sink can
    // take.
    Call call(sink, targetOf(host, path), {timeoutMs, attempts, rangeStart, rangeLength},
              std::min(bodyLimit_, MemoryBodySink::kMaxBytes));
    return fetch(call, 0) ? sink.finish() : RefPtr<MemStream>();
}

RefPtr<MemStream> VHttp::requestDocument(const std::string& host, const std::string& path,
                                         int32_t timeoutMs, uint32_t attempts) {
    MemoryBodySink sink;
    // Start 0 with length -1 asks for the whole document without a Range header; the final true
    // offers gzip to the server.
    Call call(sink, targetOf(host, path), {timeoutMs, attempts, 0, -1, true},
              std::min(bodyLimit_, MemoryBodySink::kMaxBytes));
    if (!fetch(call, 0)) {
        return {};
    }
    RefPtr<MemStream> body = sink.finish();
    // Offering gzip does not oblige the server to use it, so a plain body is returned as it came.
    if (!gzipped_) {
        return body;
    }
    // The limit is passed on to the decoder because a small gzip body can expand far beyond the
    // bytes received.
    GzipDecoded decoded = decodeGzip(body->data(), body->size(), call.limit);
    if (!decoded.body) {
        logError(MAIN, "Bad gzip body");
        // fetch has already recorded success by now, so a body that does not decode must set the
        // failure again before null is returned.
        fail(HttpFailure::kPermanent, decoded.problem + " (" + serverText(call) + ")");
    }
    return decoded.body;
}

RefPtr<MemStream> VHttp::requestUrl(const std::string& url, int32_t timeoutMs, uint32_t attempts,
                                    uint64_t rangeStart, int64_t rangeLength) {
    MemoryBodySink sink;
    return fetchUrl(sink, url, {timeoutMs, attempts, rangeStart, rangeLength},
                    std::min(bodyLimit_, MemoryBodySink::kMaxBytes), 0)
               ? sink.finish()
               : RefPtr<MemStream>();
}

bool VHttp::requestInto(IBodySink& sink, const std::string& host, const std::string& path,
                        int32_t timeoutMs, uint32_t attempts, uint64_t rangeStart,
                        int64_t rangeLength) {
    // The caller's sink takes the bytes, so the memory sink's ceiling does not apply here.
    Call call(sink, targetOf(host, path), {timeoutMs, attempts, rangeStart, rangeLength},
              bodyLimit_);
    return fetch(call, 0);
}

bool VHttp::requestUrlInto(IBodySink& sink, const std::string& url, int32_t timeoutMs,
                           uint32_t attempts, uint64_t rangeStart, int64_t rangeLength) {
    return fetchUrl(sink, url, {timeoutMs, attempts, rangeStart, rangeLength}, bodyLimit_, 0);
}

void VHttp::setBodyLimit(uint64_t bytes) {
    bodyLimit_ = bytes == 0 ? kDefaultBodyLimit : bytes;
}

HttpTarget VHttp::targetOf(const std::string& host, const std::string& path) {
    return {parseOrigin(host), encodePath(path)};
}

bool VHttp::fetchUrl(IBodySink& sink, const std::string& url, const Options& options,
                     uint64_t limit, int32_t redirects) {
    std::optional<HttpTarget> target = parseUrl(url);
    if (!target) {
        fail(HttpFailure::kPermanent, "not an http URL: " + url);
        return false;
    }
    Call call(sink, std::move(*target), options, limit);
    return fetch(call, redirects);
}

bool VHttp::fetch(Call& call, int32_t redirects) {
    // Worked out per fetch, because a redirect can lead to an origin that needs another proxy or
    // none.
    call.route = routeFor(call.origin);
    // Reset once per fetch and not per attempt: requestedStart adds this count, so a retry asks
    // for what is still missing instead of starting over.
    bytesReceived_ = 0;
    expectedLength_ = 0;
    progressThreshold_ = 0;
    statusCode_ = 0;
    responseHeaders_.clear();
    // This is what the caller sees when attempts is 0 and the loop never runs; otherwise an
    // attempt replaces it.
    fail(HttpFailure::kPermanent, "no attempt was allowed");
    const uint32_t attempts = call.options.attempts;
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        switch (this->attempt(call)) {
            case Outcome::kDone:
                failure_ = HttpFailure::kNone;
                failureText_.clear();
                return true;
            case Outcome::kRedirect:
                return followRedirect(call, redirects);
            case Outcome::kFailed:
                break;
        }
        // After a failure it is unknown how much of a response is still on its way, so the
        // connection cannot serve the next attempt.
        closeConnection();
        bool retrying =
            attempt + 1 < attempts && failure_ == HttpFailure::kTransient && !abortRequested();
        uint32_t pauseMs = retrying ? retryPauseMs(attempt + 1, random_()) : 0;
        noteFailedAttempt(call, attempt, retrying, pauseMs);
        if (!retrying) {
            break;
        }
        // An abort during the pause needs no check here: openConnection looks for it first and
        // fails the next attempt with "stopped".
        if (retrySleep_) {
            retrySleep_(pauseMs);
        } else {
            sleepUnlessAborted(pauseMs);
        }
    }
    return false;
}

// attempt counts from 0. With three allowed, the first failure is logged as attempt 1 of 3, while
// the callback gets 2, the attempt about to come.
void VHttp::noteFailedAttempt(const Call& call, uint32_t attempt, bool retrying, uint32_t pauseMs) {
    std::string line = "GET " + call.origin.url() + call.path + " attempt " +
                       std::to_string(attempt + 1) + " of " +
                       std::to_string(call.options.attempts) + ": " + failureText_;
    if (retrying) {
        line += ", next in " + std::to_string(pauseMs) + " ms";
    }
    logError(MAIN, "%s", line.c_str());
    if (retrying && callback) {
        callback->onRetryPause(attempt + 2, call.options.attempts, failureText_, pauseMs);
    }
}

bool VHttp::followRedirect(const Call& call, int32_t redirects) {
    // redirects counts the hops already followed and is handed down through fetch, so it bounds
    // the whole chain; each hop still gets its full number of attempts.
    if (redirects >= kMaxRedirects) {
        logError(MAIN, "Too many redirects");
        fail(HttpFailure::kPermanent, "more than " + std::to_string(kMaxRedirects) +
                                          " redirects, the last from " + serverText(call));
        return false;
    }
    // The target is moved out and redirect_ cleared before fetch runs again, because a further
    // redirect on the way writes to redirect_ itself. Sink, options and limit stay the same across
    // hops.
    Call redirected(call.sink, std::move(*redirect_), call.options, call.limit);
    redirect_.reset();
    return fetch(redirected, redirects + 1);
}

// A Location is checked before anything is asked of where it leads, and
// nothing leads from HTTPS back to plain HTTP.
VHttp::Outcome VHttp::takeRedirect(const Call& call) {
    std::string problem;
    // The current origin and path go along so that a relative Location can be resolved against
    // them.
    redirect_ = resolveLocation({call.origin, call.path}, responseHeader("Location"), problem);
    if (redirect_ && call.origin.secure && !redirect_->origin.secure) {
        problem =
            "leads from HTTPS to plain HTTP (" + redirect_->origin.url() + redirect_->path + ")";
        redirect_.reset();
    }
    if (!redirect_) {
        logError(MAIN, "Redirect refused");
        // problem continues the sentence, as in "HTTP 302 from" the server "leads from HTTPS to
        // plain HTTP". The kind is permanent, since asking again would meet the same Location.
        return fail(HttpFailure::kPermanent, "HTTP " + std::to_string(statusCode_) + " from " +
                                                 serverText(call) + " " + problem);
    }
    return Outcome::kRedirect;
}

VHttp::Outcome VHttp::attempt(Call& call) {
    Head head;
    if (exchange(call, head) != Exchange::kHead) {
        return Outcome::kFailed;
    }
    return afterHead(call, head);
}

// A kept connection may have been closed by the server at any time since its
// last response; a request on it that gets nothing back is sent again on a
// fresh connection, within the same attempt.
VHttp::Exchange VHttp::exchange(const Call& call, Head& head) {
    for (;;) {
        bool reused = false;
        if (!openConnection(call, reused)) {
            return Exchange::kFailed;
        }
        Connection& connection = *connector_.connection();
        // Taken before the request goes out, so readHead can tell whether a single byte of the
        // answer has come since.
        uint64_t receivedBefore = connection.receivedBytes();
        // A request already sent ahead is not sent twice; only its answer is read. Should the
        // connection prove stale, closeConnection empties the queue and the second pass sends the
        // request in the usual way.
        const bool sentAhead = takeSentAhead(call);
        // A failed send is treated like a closed connection, because a kept connection that the
        // server has dropped may show it first when written to.
        Exchange result = sentAhead || sendRequest(connection, call)
                              ? readHead(connection, call, receivedBefore, head)
                              : Exchange::kStale;
        if (result != Exchange::kStale) {
            return result;
        }
        closeConnection();
        // closeConnection has cleared connectedServer_, so the next pass cannot match a kept
        // connection and the loop ends there at the latest.
        if (!reused) {
            logError(MAIN, "Read command line err");
            return Exchange::kFailed;
        }
    }
}

// Leaves a connection ready for call, either the kept one or a new one, and sets reused so that
// exchange knows whether a silent close deserves a second try. On false the failure has been
// recorded.
bool VHttp::openConnection(const Call& call, bool& reused) {
    if (abortRequested()) {
        fail(HttpFailure::kTransient, "stopped");
        return false;
    }
    // A route that could not be worked out is permanent: trying again would give the same one.
    if (!call.route.problem.empty()) {
        logError(MAIN, "%s", call.route.problem.c_str());
        fail(HttpFailure::kPermanent, call.route.problem);
        return false;
    }
    const std::optional<HttpProxy>& proxy = call.route.proxy;
    const std::string server = proxy                    ? proxy->hostPort
                               : serverOverride.empty() ? call.origin.hostPort
                                                        : serverOverride;
    // The same address may serve plain HTTP and HTTPS.
    const std::string connectionKey = (call.origin.secure ? "https://" : "http://") +
                                      (proxy ? call.origin.hostPort + " via " + server : server);
    Connection* kept = connector_.connection();
    // While answers to requests sent ahead are due, the connection is not idle, and it may serve
    // just the request whose answer comes next. A different request closes it, which drops the
    // answers still on their way.
    if (kept && connectionKey == connectedServer_ &&
        (aheadPaths_.empty() ? kept->idle() : answersDue(call))) {
        reused = true;
        return true;
    }
    closeConnection();
    connector_.server = server;
    connector_.usePresetAddress = false;
    connector_.blockingAfterConnect = true;
    connector_.defaultPort = call.origin.defaultPort();
    if (!connector_.connect(call.options.timeoutMs)) {
        noteConnectFailure(call, server);
        return false;
    }
    // Order matters: behind a proxy the tunnel comes first, and the TLS handshake with the origin
    // then runs through it. Plain HTTP through a proxy needs no tunnel, as the proxy is given the
    // whole URL.
    if (call.origin.secure && ((proxy && !openTunnelFor(call)) ||
                               !startSecure(call, proxy ? call.origin.hostPort : server))) {
        closeConnection();
        return false;
    }
    // Recorded only once tunnel and TLS are up, so a half-prepared connection cannot be matched
    // for reuse.
    connectedServer_ = connectionKey;
    return true;
}

// An override names the server to connect to directly, so it also switches proxies off.
ProxyRoute VHttp::routeFor(const HttpOrigin& origin) const {
    return serverOverride.empty() ? proxyRouteFor(origin) : ProxyRoute{};
}

bool VHttp::openTunnelFor(const Call& call) {
    TunnelOpen tunnel = openTunnel(*connector_.connection(), *call.route.proxy,
                                   call.origin.hostWithPort(), call.options.timeoutMs);
    if (tunnel.failure != HttpFailure::kNone) {
        fail(tunnel.failure, tunnel.text);
        return false;
    }
    return true;
}

// The certificate names the host the request names, wherever the
// connection leads.
bool VHttp::startSecure(const Call& call, const std::string& server) {
    TlsStart tls =
        startTls(*connector_.connection(), call.origin.host(), server + " " + call.origin.host(),
                 call.options.timeoutMs, [this] { return abortRequested(); });
    if (tls.failure == TlsStart::Failure::kNone) {
        return true;
    }
    const std::string text = tls.text + " (" + serverText(call) + ")";
    logError(MAIN, "TLS err: %s", text.c_str());
    // A refusal is permanent; other TLS failures, such as a dropped connection, may pass and are
    // retried.
    fail(tls.failure == TlsStart::Failure::kRefused ? HttpFailure::kPermanent
                                                    : HttpFailure::kTransient,
         text);
    return false;
}

void VHttp::noteConnectFailure(const Call& call, const std::string& server) {
    logError(MAIN, "connect err");
    const std::optional<HttpProxy>& proxy = call.route.proxy;
    std::string where = proxy ? "proxy " + proxy->url() : serverText(call);
    // Each case is recorded as transient, a name that does not resolve included, so fetch may try
    // again as far as its attempts allow.
    switch (connector_.lastFailure()) {
        case TcpConnector::Failure::kUnresolved:
            // Without a proxy this names the server that was looked up, which under an override is
            // not the origin.
            fail(HttpFailure::kTransient, "cannot find the address of " + (proxy ? where : server));
            break;
        case TcpConnector::Failure::kRefused:
            fail(HttpFailure::kTransient, "connection refused by " + where);
            break;
        case TcpConnector::Failure::kTimedOut:
            fail(HttpFailure::kTransient,
                 timedOut(call.options.timeoutMs) + " connecting to " + where);
            break;
        case TcpConnector::Failure::kAborted:
            fail(HttpFailure::kTransient, "stopped");
            break;
        case TcpConnector::Failure::kNoSocket:
        case TcpConnector::Failure::kNone:
            fail(HttpFailure::kTransient, "cannot connect to " + where);
            break;
    }
    closeConnection();
}

// Writes several GETs at once, so that later requests for these paths, made in the same order,
// find their answers already on the way. Nothing is reported back: if it fails, the queue is empty
// and those requests are sent one by one as usual. With form fields set requests become POSTs, and
// none are sent ahead.
void VHttp::sendAhead(const std::string& host, const std::vector<std::string>& paths,
                      int32_t timeoutMs) {
    if (paths.empty() || !formFields.empty()) {
        return;
    }
    HttpOrigin origin = parseOrigin(host);
    // Answers still due from another origin are given up here, as there is one connection to hold
    // them.
    if (!aheadPaths_.empty() && origin != aheadOrigin_) {
        closeConnection();
    }
    MemoryBodySink unused;
    // This call carries origin, route and timeout for connecting and for requestText; no body is
    // delivered through it.
    Call call(unused, {origin, encodePath(paths.front())}, {timeoutMs, 1, 0, -1}, 0);
    call.route = routeFor(origin);
    bool reused = false;
    // With answers already due the connection is used as it stands, since further requests may
    // follow those on it.
    if (aheadPaths_.empty() && !openConnection(call, reused)) {
        return;
    }
    std::string text;
    std::vector<std::string> encoded;
    for (const std::string& path : paths) {
        call.path = encodePath(path);
        text += requestText(call, std::nullopt, 0);
        encoded.push_back(call.path);
    }
    Connection* connection = connector_.connection();
    // After a partial send it is unknown which requests went out, so the connection is closed and
    // the earlier queued paths go with it.
    if (!connection || !sendWhole(*connection, text)) {
        closeConnection();
        return;
    }
    aheadOrigin_ = origin;
    // HTTP/1.1 answers come in the order of the requests, so the queue's front always names the
    // next answer.
    aheadPaths_.insert(aheadPaths_.end(), encoded.begin(), encoded.end());
}

// The queued requests are plain GETs from the first byte, so a call with a range, a resumed one or
// one with form fields must not take their answers.
bool VHttp::answersDue(const Call& call) const {
    return !aheadPaths_.empty() && aheadOrigin_ == call.origin &&
           aheadPaths_.front() == call.path && !requestedStart(call) && formFields.empty();
}

bool VHttp::takeSentAhead(const Call& call) {
    if (!answersDue(call)) {
        return false;
    }
    aheadPaths_.pop_front();
    return true;
}

bool VHttp::sendRequest(Connection& connection, const Call& call) {
    std::string form = formBody(formFields);
    if (!sendWhole(connection, requestText(call, requestedStart(call), form.size())) ||
        !(form.empty() || sendWhole(connection, form))) {
        // This text reaches the caller when the connection was new; on a reused one exchange tries
        // again and the next result replaces it.
        fail(HttpFailure::kTransient, "cannot send the request to " + serverText(call));
        return false;
    }
    return true;
}

// With rangeStart 1000 and 500 bytes already received, a retry starts at 1500. No value means the
// request carries no Range header at all.
std::optional<uint64_t> VHttp::requestedStart(const Call& call) const {
    if (call.options.rangeStart == 0 && bytesReceived_ == 0) {
        return std::nullopt;
    }
    return call.options.rangeStart + bytesReceived_;
}

std::string VHttp::requestText(const Call& call, std::optional<uint64_t> start,
                               size_t formLength) const {
    // A proxy is asked for the whole URL; through a tunnel the origin
    // itself is asked.
    const std::optional<HttpProxy>& proxy = call.origin.secure ? std::nullopt : call.route.proxy;
    std::string text = (formFields.empty() ? "GET " : "POST ") +
                       (proxy ? call.origin.url() : std::string()) + call.path + " HTTP/1.1\r\n";
    text += "Host: " + call.origin.hostPort + "\r\n";
    text += "Accept: */*\r\n";
    if (call.options.acceptGzip) {
        text += "Accept-Encoding: gzip\r\n";
    }
    if (!userAgent.empty()) {
        text += "User-Agent: " + userAgent + "\r\n";
    }
    const Options& options = call.options;
    if (start) {
        text += "Range: bytes=" + std::to_string(*start) + "-";
        // A length of zero or less leaves the range open to the resource's end.
        if (options.rangeLength > 0) {
            // The end is counted from the original start, not the resumed one: start 1000 and
            // length 2000 end at 2999, so a retry after 500 bytes asks for 1500-2999.
            uint64_t last = options.rangeStart + static_cast<uint64_t>(options.rangeLength) - 1;
            text += std::to_string(last);
        }
        text += "\r\n";
        // If the resource has changed, If-Range makes the server send it whole instead of a part
        // that would not fit the bytes already held.
        if (!ifRange.empty()) {
            text += "If-Range: " + ifRange + "\r\n";
        }
    }
    // proxy is empty for an HTTPS origin, so the proxy's credentials are not sent through the
    // tunnel to the origin.
    if (proxy && proxy->hasCredentials()) {
        text += "Proxy-Authorization: " + proxy->basicCredentials() + "\r\n";
    }
    text += "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n";
    if (!formFields.empty()) {
        text += "Content-Type: application/x-www-form-urlencoded\r\n";
        text += "Content-Length: " + std::to_string(formLength) + "\r\n";
    }
    return text + "\r\n";
}

// Reads the status line and the headers up to the blank line. The result kStale is kept for a
// connection that closed without a byte of response; a timeout, a cut line or a break further on
// is kFailed, which exchange does not repeat.
VHttp::Exchange VHttp::readHead(Connection& connection, const Call& call, uint64_t receivedBefore,
                                Head& head) {
    char line[Connection::kLineBufferSize];
    statusCode_ = 0;
    responseHeaders_.clear();
    const int32_t timeoutMs = call.options.timeoutMs;
    int32_t length = connection.readLine(line, timeoutMs);
    // Even part of a status line rules out sending again within the attempt, because the server
    // has then begun to answer this request.
    if (length == -2 && connection.receivedBytes() == receivedBefore) {
        fail(HttpFailure::kTransient,
             "connection closed by " + serverText(call) + " before any response");
        return Exchange::kStale;
    }
    if (length <= 0) {
        logError(MAIN, "Read command line err");
        fail(HttpFailure::kTransient,
             (length == -1 ? timedOut(timeoutMs) + " waiting for the response of "
                           : std::string("no status line from ")) +
                 serverText(call));
        return Exchange::kFailed;
    }
    StatusLine status = parseStatusLine(line);
    // A line that fills the buffer may have been cut, so it is refused even if it parses.
    if (status.failure || length == Connection::kLineBufferSize) {
        logError(MAIN, "%s", status.failure ? status.failure : "Read command line err");
        fail(HttpFailure::kPermanent, "malformed status line from " + serverText(call));
        return Exchange::kFailed;
    }
    statusCode_ = status.code;
    // Anything but HTTP/1.1 is not assumed to keep the connection open, and keepOrClose closes it.
    head.http11 = std::string(line).rfind("HTTP/1.1 ", 0) == 0;

    int32_t lines = 0;
    // The total starts with the status line and is checked along with the number of lines, so
    // neither a few long lines nor many short ones can grow the head without end.
    uint32_t headBytes = static_cast<uint32_t>(length);
    // Length 0 is the blank line that ends the head; a negative length is an error and is told
    // apart after the loop.
    while ((length = connection.readLine(line, timeoutMs)) > 0) {
        headBytes += static_cast<uint32_t>(length);
        // A line cut at the buffer's end must not be read as two headers.
        if (length == Connection::kLineBufferSize || ++lines > kMaxHeaderLines ||
            headBytes > kMaxHeaderBytes) {
            logError(MAIN, "Response header too large");
            fail(HttpFailure::kPermanent,
                 "response head from " + serverText(call) + " too large (a line over " +
                     std::to_string(Connection::kLineBufferSize - 1) + " bytes or too many lines)");
            return Exchange::kFailed;
        }
        noteHeader(line, head);
    }
    if (length < 0) {
        logError(MAIN, "read err");
        fail(HttpFailure::kTransient,
             (length == -1 ? timedOut(timeoutMs) + " reading the response head of "
                           : std::string("connection closed during the response head of ")) +
                 serverText(call));
        return Exchange::kFailed;
    }
    return Exchange::kHead;
}

void VHttp::noteHeader(const std::string& line, Head& head) {
    std::string name;
    std::string value;
    if (!splitHeaderLine(line, name, value)) {
        return;
    }
    if (equalsNoCase(name, "Content-Length")) {
        // The same length twice is accepted, but 10 followed by 20, or a value that does not
        // parse, marks the head as malformed, and no later header takes the mark away.
        std::optional<uint64_t> length = parseContentLength(value);
        // Two different lengths leave the body's end open to the sender's choice.
        head.lengthMalformed |= !length || (head.length && *head.length != *length);
        head.length = length;
    } else if (equalsNoCase(name, "Content-Range")) {
        head.range = parseContentRange(value);
    } else if (equalsNoCase(name, "Transfer-Encoding") && equalsNoCase(value, "chunked")) {
        head.chunked = true;
    } else if (equalsNoCase(name, "Content-Encoding")) {
        head.coding = value;
    } else if (equalsNoCase(name, "Connection") && equalsNoCase(value, "close")) {
        head.closes = true;
    }
    // A repeated name keeps its last value.
    responseHeaders_[name] = value;
}

// Decides what a complete head leads to. For a status other than 200 or 206 the connection is
// settled before anything else, so a redirect to the same server may go out on it.
VHttp::Outcome VHttp::afterHead(Call& call, const Head& head) {
    if (statusCode_ == 200 || statusCode_ == 206) {
        return startBody(call, head);
    }
    // The body of such an answer is not read, so the connection is kept only when the head says
    // there is none. Unread bytes, or a body of unstated length, would be taken for the start of
    // the next response.
    keepOrClose(head, !head.chunked && head.length == uint64_t{0});
    // A POST is not repeated at another address; with form fields set, a redirect ends as a failed
    // status below.
    if (isFollowedRedirect(statusCode_) && formFields.empty()) {
        return takeRedirect(call);
    }
    logError(MAIN, "Err status code %d", statusCode_);
    if (statusCode_ == 407 && call.route.proxy) {
        return fail(HttpFailure::kPermanent,
                    "proxy " + call.route.proxy->url() +
                        " answered HTTP 407, proxy authentication required");
    }
    // A 5xx may pass and is worth another attempt; other statuses, such as 404, would be the same
    // again.
    bool serverTrouble = statusCode_ >= 500 && statusCode_ <= 599;
    return fail(serverTrouble ? HttpFailure::kTransient : HttpFailure::kPermanent,
                "HTTP " + std::to_string(statusCode_));
}

// Compares each name instead of looking the key up, because servers spell header names in
// different cases. Returns an empty string when there is no such header.
std::string VHttp::responseHeader(const std::string& name) const {
    for (const auto& [key, value] : responseHeaders_) {
        if (equalsNoCase(key, name)) {
            return value;
        }
    }
    return {};
}

// Returns kFailed whatever the kind, so a step can record its failure and return in one statement.
VHttp::Outcome VHttp::fail(HttpFailure kind, std::string text) {
    failure_ = kind;
    failureText_ = std::move(text);
    return Outcome::kFailed;
}

std::string VHttp::serverText(const Call& call) const {
    return serverOverride.empty() ? call.origin.hostWithPort()
                                  : HttpOrigin{call.origin.secure, serverOverride}.hostWithPort();
}

// The key and the queue describe the connection, so they go with it. A key left behind would let
// openConnection match a connection that is gone, and a queued path would wait for an answer that
// cannot come.
void VHttp::closeConnection() {
    connector_.close();
    connectedServer_.clear();
    aheadPaths_.clear();
}

void VHttp::keepOrClose(const Head& head, bool bodyComplete) {
    if (!bodyComplete || !head.http11 || head.closes || abortRequested()) {
        closeConnection();
    }
}

void VHttp::setPaused(bool paused) {
    paused_ = paused;
    // Time spent paused would otherwise pull the average rate down.
    restartReadout();
}

// fetch does not clear the request itself: as long as the connector reports it, new requests fail
// with "stopped".
void VHttp::abort() {
    connector_.abort();
}

void VHttp::clearAbort() {
    connector_.clearAbort();
}

bool VHttp::abortRequested() const {
    return connector_.aborted();
}

// Sets a real start tick, not 0, so startReadout takes the readout as running and leaves it alone.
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
    // Zero stands for a readout not yet started. The exchange sets the tick only in that case, so
    // a readout that spans several transfers keeps its first start.
    readoutStartTick.compare_exchange_strong(unset, tickCount());
}

void VHttp::countReadout(uint32_t n) {
    if (!speedTracking) {
        return;
    }
    // fetch_add returns the count before this block, so n is added again to get the total that
    // includes it.
    uint64_t bytes = readoutBytes.fetch_add(n) + n;
    RateReading reading = averageRate(tickCount(), readoutStartTick.load(), bytes);
    rateElapsedMs = reading.elapsedMs;
    // Until the reading settles the previous rate stays in place, while the elapsed time is
    // updated with each block.
    if (reading.settled) {
        rateKBps = reading.kibPerSecond;
    }
}

void VHttp::reportProgress() {
    if (!callback) {
        return;
    }
    // With an expected length of 0 progressToReport returns nothing, so a body of unknown size
    // reports no progress.
    if (auto percent = progressToReport(bytesReceived_, expectedLength_, progressThreshold_)) {
        callback->onProgress(*percent);
    }
}
