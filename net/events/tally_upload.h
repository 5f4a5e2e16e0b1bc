#pragma once

#include <chrono>
#include <string>

// One HTTP POST of a usage event through libcurl.

// What one upload may take, from the first byte of the name look-up to the
// last of the answer.
inline constexpr std::chrono::milliseconds kTallyUploadLimit{5000};

struct UploadOutcome {
    enum class Status {
        kCompleted,       // an HTTP answer arrived, whatever its status
        kTransferFailed,  // no answer: curlCode and reason say why
        kNotSent,         // the token or body could not be built, or no time was left
    };
    Status status = Status::kNotSent;
    long responseCode = 0;
    int curlCode = 0;
    std::string reason;
};

// libcurl's process-wide set-up is not safe to race with other threads, so
// the owner of the upload threads holds one of these on its own thread for
// as long as uploads may run.
class CurlLibraryScope {
  public:
    CurlLibraryScope();
    ~CurlLibraryScope();
    CurlLibraryScope(const CurlLibraryScope&) = delete;
    CurlLibraryScope& operator=(const CurlLibraryScope&) = delete;
};

// Posts body to endpoint with the one header entry, bounded by limit in
// total, through the proxy that our own HTTP client would take (proxy: the
// proxy setting). TLS (for an https endpoint) keeps libcurl's certificate and
// host checks. The response body is discarded.
UploadOutcome postTallyReport(const std::string& endpoint, const std::string& headerEntry,
                              const std::string& body, std::chrono::milliseconds limit,
                              const std::string& proxy);
