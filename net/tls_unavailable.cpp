// Builds without OpenSSL's TLS library (libssl) speak plain HTTP only.

#include "net/tls_client.h"

void trustCaFile(const std::string&) {}

TlsStart startTls(Connection&, const std::string&, const std::string&, int32_t, const StopCheck&) {
    return {TlsStart::Failure::kRefused, "HTTPS is not available in this build"};
}
