#pragma once

#include <openssl/ssl.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "net/name_lookup.h"

// One OpenSSL client context per set of trust roots, shared by every
// connection that trusts the same roots, with the sessions they may resume.
class TlsContext {
  public:
    // The context for the roots trusted now (see trustCaFile); null, with the
    // reason in problem, when they cannot be read, or when stopped() said so
    // while they were being read.
    static std::shared_ptr<TlsContext> current(std::string& problem, const StopCheck& stopped);

    explicit TlsContext(SSL_CTX* context) : context_(context) {}
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* get() const { return context_; }
    // Offers the last session remembered under key, if any.
    void offerSession(SSL* ssl, const std::string& key);
    // Takes over the reference to session.
    void rememberSession(const std::string& key, SSL_SESSION* session);

  private:
    SSL_CTX* context_;
    std::mutex guard_;
    std::map<std::string, SSL_SESSION*> sessions_;  // guarded by guard_
};

// What the app data of each SSL made from a TlsContext points to, so that a
// session arriving after the handshake (as TLS 1.3 sends them) is kept under
// its server's key.
struct TlsSessionSlot {
    std::shared_ptr<TlsContext> context;
    std::string key;
};
