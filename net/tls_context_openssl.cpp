#include "net/tls_context_openssl.h"

#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "net/tls_client.h"
#include "platform/system_trust_roots.h"

namespace {

std::mutex trustGuard;
std::string extraCaFile;                                      // guarded by trustGuard
std::map<std::string, std::shared_ptr<TlsContext>> contexts;  // guarded by trustGuard
// 1 keeps the reference to session.
int onNewSession(SSL* ssl, SSL_SESSION* session) {
    auto* slot = static_cast<TlsSessionSlot*>(SSL_get_app_data(ssl));
    if (!slot || !SSL_SESSION_is_resumable(session)) {
        return 0;
    }
    slot->context->rememberSession(slot->key, session);
    return 1;
}

// OpenSSL's default paths name no store of Windows'; a root the store holds
// already, or one OpenSSL cannot read, is passed over.
void trustSystemRoots(SSL_CTX* context) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    for (const std::string& root : platform::systemTrustRoots()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(root.data());
        std::unique_ptr<X509, decltype(&X509_free)> certificate(
            d2i_X509(nullptr, &bytes, static_cast<long>(root.size())), X509_free);
        if (certificate) {
            X509_STORE_add_cert(store, certificate.get());
        }
    }
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

SSL_CTX* makeContext(const std::string& caFile, std::string& problem) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) {
        problem = "cannot set up TLS";
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // A body's end is known from its framing, so a peer that drops the
    // connection without TLS's closing alert only closes it.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_default_verify_paths(context);
    trustSystemRoots(context);
    if (!caFile.empty() && SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) != 1) {
        SSL_CTX_free(context);
        problem = "cannot read the CA file " + caFile;
        return nullptr;
    }
    SSL_CTX_set_session_cache_mode(context,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, onNewSession);
    return context;
}

// A context being made on a helper thread, shared with it: reading the
// roots cannot be interrupted, so a stop leaves it to finish for a later
// caller.
struct ContextMaking {
    std::mutex mutex;
    std::condition_variable made;
    bool finished = false;  // guarded by mutex, as are the two below
    std::shared_ptr<TlsContext> context;
    std::string problem;
};

// Contexts still being made, by key; guarded by trustGuard.
std::map<std::string, std::shared_ptr<ContextMaking>> makings;

std::shared_ptr<ContextMaking> startMaking(const std::string& caFile) {
    auto making = std::make_shared<ContextMaking>();
    std::thread([making, caFile] {
        std::string problem;
        SSL_CTX* made = makeContext(caFile, problem);
        std::lock_guard<std::mutex> lock(making->mutex);
        if (made) {
            making->context = std::make_shared<TlsContext>(made);
        }
        making->problem = problem;
        making->finished = true;
        making->made.notify_all();
    }).detach();
    return making;
}

// False when stopped first.
bool waitFor(ContextMaking& making, const StopCheck& stopped) {
    std::unique_lock<std::mutex> lock(making.mutex);
    while (!making.made.wait_for(lock, std::chrono::milliseconds(kStopCheckMs),
                                 [&] { return making.finished; })) {
        if (stopped()) {
            return false;
        }
    }
    return true;
}

}  // namespace

void trustCaFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(trustGuard);
    extraCaFile = path;
}

// The default paths are read when a context is made, so a changed
// SSL_CERT_FILE or SSL_CERT_DIR makes another one.
std::shared_ptr<TlsContext> TlsContext::current(std::string& problem, const StopCheck& stopped) {
    std::string key;
    std::shared_ptr<ContextMaking> making;
    {
        std::lock_guard<std::mutex> lock(trustGuard);
        key =
            extraCaFile + '\n' + environment("SSL_CERT_FILE") + '\n' + environment("SSL_CERT_DIR");
        auto found = contexts.find(key);
        if (found != contexts.end()) {
            return found->second;
        }
        std::shared_ptr<ContextMaking>& slot = makings[key];
        if (!slot) {
            slot = startMaking(extraCaFile);
        }
        making = slot;
    }
    if (!waitFor(*making, stopped)) {
        problem = "stopped";
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(trustGuard);
    auto slot = makings.find(key);
    if (slot != makings.end() && slot->second == making) {
        makings.erase(slot);
    }
    if (!making->context) {
        problem = making->problem;
        return nullptr;
    }
    return contexts.emplace(key, making->context).first->second;
}

TlsContext::~TlsContext() {
    for (auto& [key, session] : sessions_) {
        SSL_SESSION_free(session);
    }
    SSL_CTX_free(context_);
}

void TlsContext::offerSession(SSL* ssl, const std::string& key) {
    std::lock_guard<std::mutex> lock(guard_);
    auto found = sessions_.find(key);
    if (found != sessions_.end()) {
        SSL_set_session(ssl, found->second);
    }
}

void TlsContext::rememberSession(const std::string& key, SSL_SESSION* session) {
    std::lock_guard<std::mutex> lock(guard_);
    SSL_SESSION*& kept = sessions_[key];
    if (kept) {
        SSL_SESSION_free(kept);
    }
    kept = session;
}
