#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/mem_stream.h"
#include "base/ref_counted.h"
#include "net/body_sink.h"
#include "net/http_failure.h"
#include "net/http_response_head.h"
#include "net/http_url.h"
#include "net/proxy_choice.h"
#include "net/tcp_connector.h"
#include "net/transfer_pacing.h"

class TransferPacer;

// Receives the percentage of a body announced by Content-Length, and each
// failed attempt that will be tried again, on the thread that runs the
// request.
class IHttpCallback {
  public:
    virtual void onProgress(int32_t percentage) = 0;
    // nextAttempt counts from 1; cause as in VHttp::lastFailureText().
    virtual void onRetryPause(uint32_t /*nextAttempt*/, uint32_t /*attempts*/,
                              const std::string& /*cause*/, uint32_t /*pauseMs*/) {}

  protected:
    ~IHttpCallback() = default;
};

// Our own HTTP/1.1 client: one GET (or form POST) per call. The connection
// to a host stays open between calls and is replaced without cost to the
// caller when the server has closed it. Within a call it retries a broken
// exchange up to the given number of attempts, with a growing pause between
// them, resuming a partial body with a Range request when the server answers
// with a matching Content-Range, and follows redirects (301, 302, 303, 307,
// 308; from HTTPS only to HTTPS). A permanent failure (see HttpFailure) ends
// the call at once. HTTPS runs over the same connections (see tls_client.h).
// Each request, a redirected one included, goes through the proxy that
// proxy_choice.h picks for its origin: plain HTTP asked of the proxy by the
// whole URL, HTTPS through a CONNECT tunnel to the origin.
//
// Thread rule: one owner thread runs requests and sets the plain fields.
// While a request runs another thread may pause it, change speedLimit (then
// set limitChanged), read or restart the readout, and abort() it.
class VHttp {
  public:
    VHttp();
    virtual ~VHttp();
    VHttp(const VHttp&) = delete;
    VHttp& operator=(const VHttp&) = delete;

    // host: "host" or "host:port", for HTTPS after "https://"; path: from
    // its '/', a name as it is, sent percent-encoded. rangeLength <= 0 means
    // to the end of the body. The body, read position 0; empty on failure.
    RefPtr<MemStream> request(const std::string& host, const std::string& path, int32_t timeoutMs,
                              uint32_t attempts, uint64_t rangeStart, int64_t rangeLength);
    // url: "http://host[:port]/path" or "https://...", already encoded as
    // it goes on the request line (without a scheme: plain HTTP).
    RefPtr<MemStream> requestUrl(const std::string& url, int32_t timeoutMs, uint32_t attempts,
                                 uint64_t rangeStart, int64_t rangeLength);
    // The same, streaming the body into sink; true once a whole body went in.
    bool requestInto(IBodySink& sink, const std::string& host, const std::string& path,
                     int32_t timeoutMs, uint32_t attempts, uint64_t rangeStart,
                     int64_t rangeLength);
    bool requestUrlInto(IBodySink& sink, const std::string& url, int32_t timeoutMs,
                        uint32_t attempts, uint64_t rangeStart, int64_t rangeLength);

    // Sends plain GETs for these paths on the kept connection (opened when
    // there is none) without waiting for answers, so that the answers follow
    // one another with no round trip between them. A later call for the next
    // of these paths, in order and with no range, reads its answer instead of
    // asking again; any other call first drops the connection with the
    // answers still due. Best effort: when sending fails, the calls simply ask
    // on their own.
    void sendAhead(const std::string& host, const std::vector<std::string>& paths,
                   int32_t timeoutMs);

    // Why the last call failed; kNone after a success.
    HttpFailure lastFailure() const { return failure_; }
    // The cause in English, naming the server or the status, e.g.
    // "connection refused by 127.0.0.1:8080" or "HTTP 404"; empty after a
    // success.
    std::string lastFailureText() const { return failureText_; }

    // The most body bytes each following call may receive (from its range
    // start on); 0 restores the built-in cap. A larger Content-Length is
    // refused before any body byte is read, a chunked body as soon as it
    // passes; both are permanent failures.
    void setBodyLimit(uint64_t bytes);

    // The value of the first header of the last response whose name matches
    // without regard to letter case; empty when there is none.
    std::string responseHeader(const std::string& name) const;
    const std::map<std::string, std::string>& responseHeaders() const { return responseHeaders_; }
    // Validators of the last response, to resume a body across calls only
    // while the server still serves the same one.
    std::string etag() const { return responseHeader("ETag"); }
    std::string lastModified() const { return responseHeader("Last-Modified"); }
    int32_t statusCode() const { return statusCode_; }
    uint64_t bytesReceived() const { return bytesReceived_; }
    uint64_t expectedLength() const { return expectedLength_; }

    // Any thread. Pausing, and continuing, restarts the readout.
    void setPaused(bool paused);
    bool paused() const { return paused_.load(); }
    // Any thread: ends the running request at once with an empty result, and
    // every later one, until clearAbort().
    void abort();
    void clearAbort();
    bool abortRequested() const;
    // Any thread: starts counting readoutBytes from now.
    void restartReadout();

    // Shares pause, speed limit and readout with every VHttp given the same
    // pacer, on top of this object's own fields; null for none. The pacer
    // must outlive the requests. Set by the owner between requests.
    void setPacer(TransferPacer* pacer) { pacer_ = pacer; }
    // Closes the kept connection, if any.
    void closeConnection();

    // Set by the owner between requests.
    IHttpCallback* callback = nullptr;
    std::string userAgent;
    // Connect here ("host" or "host:port") instead of the request's host,
    // which the Host header and, over HTTPS, the certificate still name; no
    // proxy stands between.
    std::string serverOverride;
    // Not empty: the request is a POST of these fields, unencoded.
    std::map<std::string, std::string> formFields;
    // Not empty: sent as If-Range with every ranged request, so a server
    // whose body changed answers with the whole new one.
    std::string ifRange;
    bool speedTracking = false;

    // Bytes per second, 0 for no limit; a running body picks a new value up
    // once limitChanged is set after it.
    std::atomic<uint32_t> speedLimit{0};
    std::atomic<bool> limitChanged{false};

    // The readout: average rate since readoutStartTick, kept while
    // speedTracking is set and not reset by a new request.
    std::atomic<uint32_t> readoutStartTick{0};
    std::atomic<uint64_t> readoutBytes{0};
    std::atomic<uint32_t> rateElapsedMs{0};
    std::atomic<int32_t> rateKBps{0};

    static constexpr int32_t kMaxRedirects = 10;  // a server may redirect to itself
    // There is no limit on a response head in the protocol; for our own
    // sanity we stop at these.
    static constexpr int32_t kMaxHeaderLines = 100;
    static constexpr uint32_t kMaxHeaderBytes = 32 * 1024;
    static constexpr uint64_t kDefaultBodyLimit = uint64_t{1} << 40;

    // Replaces the pause between attempts (milliseconds, cut short by an
    // abort) so tests see the pauses without waiting them out.
    void setRetrySleepForTesting(std::function<void(uint32_t)> sleep) {
        retrySleep_ = std::move(sleep);
    }

  private:
    struct Options {
        int32_t timeoutMs;
        uint32_t attempts;
        uint64_t rangeStart;
        int64_t rangeLength;
    };
    // One request() with all its attempts.
    struct Call {
        Call(IBodySink& sink, HttpTarget target, const Options& options, uint64_t limit)
            : sink(sink),
              origin(std::move(target.origin)),
              path(std::move(target.path)),
              options(options),
              limit(limit) {}

        IBodySink& sink;
        HttpOrigin origin;
        std::string path;  // encoded
        Options options;
        uint64_t limit;
        std::optional<uint64_t> total;  // of the resource, once a response named it
        ProxyRoute route;
    };
    // What one response head said; nothing of it outlives its attempt.
    struct Head {
        bool http11 = false;
        bool chunked = false;
        bool closes = false;
        std::optional<uint64_t> length;
        bool lengthMalformed = false;
        std::optional<ContentRange> range;
    };
    enum class Outcome { kDone, kFailed, kRedirect };
    enum class Exchange { kHead, kFailed, kStale };

    bool fetch(Call& call, int32_t redirects);
    bool fetchUrl(IBodySink& sink, const std::string& url, const Options& options, uint64_t limit,
                  int32_t redirects);
    // The host argument's origin and the path encoded.
    static HttpTarget targetOf(const std::string& host, const std::string& path);
    bool followRedirect(const Call& call, int32_t redirects);
    Outcome takeRedirect(const Call& call);
    void noteFailedAttempt(const Call& call, uint32_t attempt, bool retrying, uint32_t pauseMs);

    Outcome attempt(Call& call);
    bool openConnection(const Call& call, bool& reused);
    void noteConnectFailure(const Call& call, const std::string& server);
    bool startSecure(const Call& call, const std::string& server);
    // The proxy for the origin; none when serverOverride names the server.
    ProxyRoute routeFor(const HttpOrigin& origin) const;
    bool openTunnelFor(const Call& call);
    Exchange exchange(const Call& call, Head& head);
    bool sendRequest(Connection& connection, const Call& call);
    // Whether the call's request went ahead and its answer is the next due.
    bool answersDue(const Call& call) const;
    bool takeSentAhead(const Call& call);
    std::string requestText(const Call& call, std::optional<uint64_t> start,
                            size_t formLength) const;
    std::optional<uint64_t> requestedStart(const Call& call) const;
    Exchange readHead(Connection& connection, const Call& call, uint64_t receivedBefore,
                      Head& head);
    void noteHeader(const std::string& line, Head& head);
    Outcome afterHead(Call& call, const Head& head);

    Outcome startBody(Call& call, const Head& head);
    Outcome checkPartial(const Call& call, const Head& head);
    Outcome readLengthBody(Connection& connection, Call& call, const Head& head, uint64_t length);
    Outcome readChunkedBody(Connection& connection, Call& call, const Head& head);
    Outcome readChunkData(Connection& connection, Call& call, uint64_t size);
    bool readTrailer(Connection& connection, int32_t timeoutMs);
    Outcome receiveBlock(Connection& connection, Call& call, uint64_t remaining);
    void keepOrClose(const Head& head, bool bodyComplete);
    uint32_t blockSize() const;

    Outcome fail(HttpFailure kind, std::string text);
    Outcome failBrokenBody(const Call& call, bool timedOut);
    std::string serverText(const Call& call) const;

    void waitWhilePaused() const;
    void sleepUnlessAborted(uint32_t ms) const;
    void pace(uint32_t n);
    void startReadout();
    void countReadout(uint32_t n);
    void reportProgress();

    TcpConnector connector_;
    std::string connectedServer_;  // what connector_'s connection leads to
    // Requests sent ahead on that connection whose answers are still due, in
    // order, and the host they named.
    std::deque<std::string> aheadPaths_;
    // Where the last response redirects to, once its Location passed.
    std::optional<HttpTarget> redirect_;
    HttpOrigin aheadOrigin_;
    std::vector<char> block_;
    TransferPacer* pacer_ = nullptr;
    std::function<void(uint32_t)> retrySleep_;
    uint64_t bodyLimit_ = kDefaultBodyLimit;
    uint32_t progressThreshold_ = 0;
    uint64_t bytesReceived_ = 0;
    uint64_t expectedLength_ = 0;
    int32_t statusCode_ = 0;
    std::map<std::string, std::string> responseHeaders_;
    HttpFailure failure_ = HttpFailure::kNone;
    std::string failureText_;
    std::atomic<bool> paused_{false};
    Throttle throttle_{0};
    std::minstd_rand random_;
};
