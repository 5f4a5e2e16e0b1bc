#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/mem_stream.h"
#include "base/ref_counted.h"
#include "net/tcp_connector.h"

// Receives the percentage of a body announced by Content-Length, on the
// thread that runs the request.
class IHttpCallback {
  public:
    virtual void onProgress(int32_t percentage) = 0;

  protected:
    ~IHttpCallback() = default;
};

// Our own HTTP/1.1 client: one GET (or form POST) per call over a fresh
// connection, the whole body into memory. Within a call it retries a broken
// exchange up to the given number of attempts, resuming a partial body with
// a Range request when the server answers with Content-Range, and follows
// 302 redirects.
//
// Thread rule: one owner thread runs requests and sets the plain fields.
// While a request runs another thread may pause it, change speedLimit (then
// set limitChanged), read or restart the readout, and abort() it.
class VHttp {
  public:
    VHttp() = default;
    virtual ~VHttp() = default;
    VHttp(const VHttp&) = delete;
    VHttp& operator=(const VHttp&) = delete;

    // host: "host" or "host:port", no scheme; path: from its '/', query
    // included, sent as it is. rangeLength <= 0 means to the end of the body.
    // The body, read position 0; empty on failure.
    RefPtr<MemStream> request(const std::string& host, const std::string& path, int32_t timeoutMs,
                              uint32_t attempts, uint32_t rangeStart, int32_t rangeLength);
    // url: "http://host[:port]/path" (the scheme may be left out).
    RefPtr<MemStream> requestUrl(const std::string& url, int32_t timeoutMs, uint32_t attempts,
                                 uint32_t rangeStart, int32_t rangeLength);

    // The value of the first header of the last call whose name matches
    // without regard to letter case; empty when there is none.
    std::string responseHeader(const std::string& name) const;
    const std::map<std::string, std::string>& responseHeaders() const { return responseHeaders_; }
    int32_t statusCode() const { return statusCode_; }
    uint32_t bytesReceived() const { return bytesReceived_; }
    uint32_t expectedLength() const { return expectedLength_; }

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

    // Set by the owner between requests.
    IHttpCallback* callback = nullptr;
    std::string userAgent;
    // Connect here ("host" or "host:port") instead of the request's host,
    // which the Host header still names.
    std::string serverOverride;
    // Not empty: the request is a POST of these fields, unencoded.
    std::map<std::string, std::string> formFields;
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

    // Bodies larger than this are refused; the default is what one MemStream holds.
    void setMaxBodyBytesForTesting(uint32_t bytes) { maxBodyBytes_ = bytes; }

  private:
    struct Options {
        int32_t timeoutMs;
        uint32_t attempts;
        uint32_t rangeStart;
        int32_t rangeLength;
    };
    // One request() with all its attempts.
    struct Call {
        Call(std::string host, std::string path, const Options& options)
            : host(std::move(host)), path(std::move(path)), options(options) {}

        std::string host;
        std::string path;
        Options options;
        bool chunked = false;
        uint32_t announcedLength = 0;  // 0: none, or none we can use
        RefPtr<MemStream> heldBody;    // partly received, kept for resumption
    };
    enum class Outcome { kDone, kRetry, kRedirect };
    enum class HeadResult { kRead, kRetry, kRefused };
    enum class ChunksEnd { kComplete, kIncomplete, kRefused };

    RefPtr<MemStream> fetch(const std::string& host, const std::string& path,
                            const Options& options, int32_t redirects);
    RefPtr<MemStream> fetchUrl(const std::string& url, const Options& options, int32_t redirects);
    RefPtr<MemStream> followRedirect(const Call& call, int32_t redirects);

    Outcome attempt(Call& call, RefPtr<MemStream>& result);
    bool connectAndSend(const Call& call);
    std::string requestText(const Call& call, size_t formLength) const;
    HeadResult readHead(Connection& connection, Call& call);
    void noteHeader(const std::string& line, Call& call, bool& ranged);

    Outcome readLengthBody(Connection& connection, Call& call, RefPtr<MemStream>& result);
    bool prepareLengthBody(Call& call);
    Outcome readChunkedBody(Connection& connection, const Call& call, RefPtr<MemStream>& result);
    ChunksEnd readChunks(Connection& connection, int32_t timeoutMs,
                         std::vector<RefPtr<MemStream>>& chunks, uint32_t& total);

    void waitWhilePaused() const;
    void sleepUnlessAborted(uint32_t ms) const;
    void startReadout();
    void countReadout(uint32_t n);
    void reportProgress();

    TcpConnector connector_;
    uint32_t progressThreshold_ = 0;
    uint32_t bytesReceived_ = 0;
    uint32_t expectedLength_ = 0;
    int32_t statusCode_ = 0;
    std::map<std::string, std::string> responseHeaders_;
    std::atomic<bool> paused_{false};
    uint32_t maxBodyBytes_ = UINT32_MAX;
};
