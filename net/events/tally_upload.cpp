#include "net/events/tally_upload.h"

// Calls go through pointers into the loaded library, not the checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "platform/dynamic_library.h"

namespace {

// libcurl brings some thirty libraries (TLS, Kerberos, LDAP) whose loading
// and set-up would cost every start of every program that can upload, most
// of whose runs never do: it is loaded at the first use instead.
class Curl {
  public:
    static const Curl& library() {
        static const Curl loaded;
        return loaded;
    }

    bool ok() const { return ok_; }

    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_global_cleanup) globalCleanup = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;

  private:
    Curl() {
        if (!library_.loadSystem("libcurl.so.4")) {
            return;
        }
        ok_ = find(globalInit, "curl_global_init") && find(globalCleanup, "curl_global_cleanup") &&
              find(easyInit, "curl_easy_init") && find(easySetopt, "curl_easy_setopt") &&
              find(easyPerform, "curl_easy_perform") && find(easyGetinfo, "curl_easy_getinfo") &&
              find(easyCleanup, "curl_easy_cleanup") && find(easyStrerror, "curl_easy_strerror") &&
              find(slistAppend, "curl_slist_append") && find(slistFreeAll, "curl_slist_free_all");
    }

    template <typename Function>
    bool find(Function& function, const char* name) {
        function = reinterpret_cast<Function>(library_.symbol(name));
        return function != nullptr;
    }

    platform::DynamicLibrary library_;
    bool ok_ = false;
};

struct EasyDeleter {
    void operator()(CURL* handle) const { Curl::library().easyCleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { Curl::library().slistFreeAll(list); }
};

// The service's answer carries nothing the uploader uses.
size_t discardResponse(char*, size_t size, size_t count, void*) {
    return size * count;
}

UploadOutcome transferFailure(CURLcode code) {
    UploadOutcome outcome;
    outcome.status = UploadOutcome::Status::kTransferFailed;
    outcome.curlCode = code;
    outcome.reason =
        Curl::library().ok() ? Curl::library().easyStrerror(code) : "libcurl.so.4 cannot be loaded";
    return outcome;
}

}  // namespace

CurlLibraryScope::CurlLibraryScope() {
    if (Curl::library().ok()) {
        Curl::library().globalInit(CURL_GLOBAL_DEFAULT);
    }
}

CurlLibraryScope::~CurlLibraryScope() {
    if (Curl::library().ok()) {
        Curl::library().globalCleanup();
    }
}

UploadOutcome postTallyReport(const std::string& endpoint, const std::string& headerEntry,
                              const std::string& body, std::chrono::milliseconds limit,
                              const std::string& proxy) {
    const Curl& curl = Curl::library();
    if (!curl.ok()) {
        return transferFailure(CURLE_FAILED_INIT);
    }
    std::unique_ptr<CURL, EasyDeleter> easy(curl.easyInit());
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(
        curl.slistAppend(nullptr, headerEntry.c_str()));
    if (!easy || !headers) {
        return transferFailure(CURLE_FAILED_INIT);
    }
    CURL* handle = easy.get();
    curl.easySetopt(handle, CURLOPT_URL, endpoint.c_str());
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, &discardResponse);
    // Time-outs would otherwise use SIGALRM, which is not safe off the main thread.
    curl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Zero would mean no limit at all.
    curl.easySetopt(handle, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(limit.count())));
    curl.easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 300000L);
    curl.easySetopt(handle, CURLOPT_POST, 1L);
    curl.easySetopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl.easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // Without a setting libcurl follows http_proxy and its kin, as our own
    // client does.
    if (equalsNoCase(proxy, "none")) {
        curl.easySetopt(handle, CURLOPT_NOPROXY, "*");
    } else if (!proxy.empty()) {
        curl.easySetopt(handle, CURLOPT_PROXY, proxy.c_str());
    }
    CURLcode result = curl.easyPerform(handle);
    if (result != CURLE_OK) {
        return transferFailure(result);
    }
    UploadOutcome outcome;
    outcome.status = UploadOutcome::Status::kCompleted;
    curl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.responseCode);
    return outcome;
}
