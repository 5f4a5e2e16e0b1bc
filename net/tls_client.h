#pragma once

#include <cstdint>
#include <string>

#include "net/connection.h"
#include "net/name_lookup.h"

// TLS 1.2 or 1.3 for HTTPS, as a filter over a connected Connection: once
// started, the connection's reads and writes carry TLS and nothing above it
// changes. The certificate chain must lead to a trusted root and name the
// host; nothing older than TLS 1.2 is offered or accepted.
//
// Connections of one process share a client context per set of trust roots,
// so a connection to a server resumes the session of an earlier one instead
// of a full handshake (parallel fetches open several).

// Trusted roots are OpenSSL's defaults (the system's store, or what
// SSL_CERT_FILE and SSL_CERT_DIR name, as for OpenSSL's and curl's tools),
// on Windows also the system's ROOT store, and from now on also the
// certificates of this PEM file; empty adds none.
// Any thread; handshakes that start later see it.
void trustCaFile(const std::string& path);

struct TlsStart {
    // kRefused will not pass by asking again (a certificate, a protocol the
    // server and we do not share); kBroken may (a time-out, a reset).
    enum class Failure { kNone, kRefused, kBroken };
    Failure failure = Failure::kNone;
    // What went wrong, e.g. "certificate not trusted"; empty on success.
    std::string text;
};

// host: the name or dotted quad the certificate must name (also sent as SNI
// when a name). sessionKey: which earlier sessions may be resumed, e.g. the
// address and port. On success the connection carries TLS from then on.
//
// A stop is an abort of the connection, which ends the handshake at once,
// or stopped() saying so while the trusted roots are still being read
// (the system's store takes a good part of a second on a busy machine);
// their reading then goes on in the background for the next connection.
TlsStart startTls(Connection& connection, const std::string& host, const std::string& sessionKey,
                  int32_t timeoutMs, const StopCheck& stopped);
