/*
 * Posts one report with libcurl and blocks the calling thread until the transfer ends. Owning
 * pointers hold the easy handle and the header list, so each return path frees them. Failures to
 * set up and failures to transfer come back in the same form, with curl's code and its text.
 */
#include "launcher/events/tally_upload.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The service's answer carries nothing the uploader uses.
size_t discardResponse(char*, size_t size, size_t count, void*) {
    // Any other count would make libcurl end the transfer with a write error.
    return size * count;
}

UploadOutcome transferFailure(CURLcode code) {
    UploadOutcome outcome;
    outcome.status = UploadOutcome::Status::kTransferFailed;
    outcome.curlCode = code;
    outcome.reason = curl_easy_strerror(code);
    return outcome;
}

}  // namespace

CurlLibraryScope::CurlLibraryScope() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlLibraryScope::~CurlLibraryScope() {
    curl_global_cleanup();
}

UploadOutcome postTallyReport(const std::string& endpoint, const std::string& headerEntry,
                              const std::string& body) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(
        curl_slist_append(nullptr, headerEntry.c_str()));
    if (!easy || !headers) {
        return transferFailure(CURLE_FAILED_INIT);
    }
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, endpoint.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discardResponse);
    // Time-outs would otherwise use SIGALRM, which is not safe off the main thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 300000L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // libcurl copies neither the body nor the header list, so both must live until the transfer
    // ends; the body's length is taken up to its first null byte.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        return transferFailure(result);
    }
    UploadOutcome outcome;
    // An HTTP error still arrives here: a 500 answer gives kCompleted with responseCode 500, since
    // CURLOPT_FAILONERROR is not set.
    outcome.status = UploadOutcome::Status::kCompleted;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.responseCode);
    return outcome;
}
