/*
 * Runs TLS over a connected socket with OpenSSL and puts it into the Connection as a filter.
 * startTls() gets the shared context, builds an SSL on the connection's socket, and lets TlsFilter
 * do the handshake; only after success does the connection take the filter. From then on reads and
 * writes pass through SSL_read and SSL_write, and settle() turns their results into the
 * connection's own outcomes. The socket is non-blocking throughout, so waiting is done here with
 * explicit limits.
 */
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <memory>
#include <utility>

#include "base/log.h"
#include "base/tick_count.h"
#include "net/tls_client.h"
#include "net/tls_context_openssl.h"
#include "net/tls_socket_bio_openssl.h"

namespace {

// How long a read or a write waits for the other direction that TLS needs
// now and then (a key update), before its caller waits again.
constexpr int32_t kOtherDirectionWaitMs = 10;

struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// Takes the oldest entry off this thread's OpenSSL error queue. An empty queue means OpenSSL
// itself had no complaint, which is reported as a closed connection.
std::string lastTlsError() {
    unsigned long code = ERR_get_error();
    if (code == 0) {
        return "connection closed";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

std::string certificateProblem(long verifyResult) {
    switch (verifyResult) {
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return "certificate is for another host";
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return "certificate expired";
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return "certificate not yet valid";
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_REJECTED:
            return "certificate not trusted";
        default:
            return std::string("certificate refused: ") +
                   X509_verify_cert_error_string(verifyResult);
    }
}

class TlsFilter final : public ConnectionFilter {
  public:
    TlsFilter(SSL* ssl, platform::SocketHandle socket, TlsSessionSlot slot)
        : ssl_(ssl), socket_(socket), slot_(std::move(slot)) {
        // OpenSSL keeps the bare address of slot_, which onNewSession() reads back. The filter
        // must therefore stay where it was built; passing on the unique_ptr that owns it does not
        // move it.
        SSL_set_app_data(ssl_.get(), &slot_);
    }
    // slot_ is declared after ssl_ and so is destroyed first; clearing the pointer keeps
    // SSL_free() from running with one to a dead slot.
    ~TlsFilter() override { SSL_set_app_data(ssl_.get(), nullptr); }

    TlsStart handshake(const std::string& host, int32_t timeoutMs);

    Io receive(void* buffer, int32_t size, int32_t& count) override {
        // SSL_get_error() also looks at the thread's error queue, so an entry left by an earlier
        // call could make this result look like a failure.
        ERR_clear_error();
        int result = SSL_read(ssl_.get(), buffer, size);
        return settle(result, count);
    }
    Io send(const void* data, int32_t size, int32_t& count) override {
        ERR_clear_error();
        int result = SSL_write(ssl_.get(), data, size);
        return settle(result, count);
    }
    // Bytes already decrypted inside the SSL no longer make the socket readable, so a caller that
    // waits on the socket alone would miss them.
    bool hasPending() const override { return SSL_pending(ssl_.get()) > 0; }

  private:
    Io settle(int result, int32_t& count);
    void nameHost(const std::string& host);

    std::unique_ptr<SSL, SslFree> ssl_;
    platform::SocketHandle socket_;
    TlsSessionSlot slot_;
};

// The direction wanted need not be that of the call: a read may have to write first, and the
// reverse. The short wait here keeps a caller that polls its own direction from spinning, and
// kWouldBlock then makes it try again.
ConnectionFilter::Io TlsFilter::settle(int result, int32_t& count) {
    if (result > 0) {
        count = result;
        return Io::kDone;
    }
    switch (SSL_get_error(ssl_.get(), result)) {
        case SSL_ERROR_WANT_READ:
            platform::waitReadable(socket_, kOtherDirectionWaitMs);
            return Io::kWouldBlock;
        case SSL_ERROR_WANT_WRITE:
            platform::waitWritable(socket_, kOtherDirectionWaitMs);
            return Io::kWouldBlock;
        case SSL_ERROR_ZERO_RETURN:
            return Io::kPeerClosed;
        default:
            logError(MAIN, "TLS error: %s", lastTlsError().c_str());
            return Io::kFailed;
    }
}

// Certificates name servers by DNS name or by IP address; only a name goes
// out as SNI.
void TlsFilter::nameHost(const std::string& host) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_.get());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
        SSL_set_tlsext_host_name(ssl_.get(), host.c_str());
        SSL_set1_host(ssl_.get(), host.c_str());
    }
}

TlsStart TlsFilter::handshake(const std::string& host, int32_t timeoutMs) {
    nameHost(host);
    // Must precede SSL_connect(), since a session to resume is offered in the client's first
    // message.
    slot_.context->offerSession(ssl_.get(), slot_.key);
    const uint32_t start = tickCount();
    for (;;) {
        ERR_clear_error();
        int result = SSL_connect(ssl_.get());
        if (result == 1) {
            return {};
        }
        int error = SSL_get_error(ssl_.get(), result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // The limit covers the whole handshake, not each wait: with 1000 ms allowed and 400 ms
            // gone, 600 ms remain. Unsigned subtraction stays right when the tick count wraps:
            // from 0xFFFFFFF0 to 0x10 gives 32. A negative time-out is passed on as -1.
            const uint32_t elapsed = tickCount() - start;
            int32_t remaining = timeoutMs < 0 ? -1
                                : elapsed >= static_cast<uint32_t>(timeoutMs)
                                    ? 0
                                    : timeoutMs - static_cast<int32_t>(elapsed);
            bool ready = error == SSL_ERROR_WANT_READ ? platform::waitReadable(socket_, remaining)
                                                      : platform::waitWritable(socket_, remaining);
            if (!ready) {
                return {TlsStart::Failure::kBroken, "timed out after " + std::to_string(timeoutMs) +
                                                        " ms in the TLS handshake"};
            }
            continue;
        }
        // Checked before the error queue because a rejected certificate also leaves a general SSL
        // error there, and the verify result gives the clearer reason.
        long verified = SSL_get_verify_result(ssl_.get());
        if (verified != X509_V_OK) {
            return {TlsStart::Failure::kRefused, certificateProblem(verified)};
        }
        // Only peeked at, so that lastTlsError() can still take the entry for its text. A protocol
        // error counts as kRefused, but an unexpected end of the stream falls through to kBroken,
        // since asking again may help.
        const unsigned long code = ERR_peek_error();
        if (error == SSL_ERROR_SSL && code != 0 &&
            ERR_GET_REASON(code) != SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            return {TlsStart::Failure::kRefused, "TLS handshake failed: " + lastTlsError()};
        }
        return {TlsStart::Failure::kBroken, "connection closed during the TLS handshake"};
    }
}

}  // namespace

TlsStart startTls(Connection& connection, const std::string& host, const std::string& sessionKey,
                  int32_t timeoutMs, const StopCheck& stopped) {
    std::string problem;
    std::shared_ptr<TlsContext> context = TlsContext::current(problem, stopped);
    // A null context means either a stop or unreadable roots; stopped() decides which, and only
    // the second is kRefused.
    if (!context && stopped()) {
        return {TlsStart::Failure::kBroken, "stopped"};
    }
    if (!context) {
        return {TlsStart::Failure::kRefused, problem};
    }
    SSL* ssl = SSL_new(context->get());
    BIO* bio = newSocketBio(connection.socket());
    // Non-blocking mode is required, as SSL_connect() would otherwise block in the socket and
    // ignore timeoutMs. Until SSL_set_bio() the two objects are owned separately, so both are
    // freed here; either may be null.
    if (!ssl || !bio || !connection.setBlocking(false)) {
        BIO_free(bio);
        SSL_free(ssl);
        return {TlsStart::Failure::kBroken, "cannot set up TLS on the connection"};
    }
    // The SSL now owns the BIO, a single reference serving both directions, and frees it along
    // with itself.
    SSL_set_bio(ssl, bio, bio);
    auto filter = std::make_unique<TlsFilter>(ssl, connection.socket(),
                                              TlsSessionSlot{std::move(context), sessionKey});
    TlsStart started = filter->handshake(host, timeoutMs);
    if (started.failure == TlsStart::Failure::kNone) {
        // After a failed handshake the filter is destroyed on return instead, which frees the SSL,
        // and the connection gets no filter.
        connection.setFilter(std::move(filter));
    }
    return started;
}
