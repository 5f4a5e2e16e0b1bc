/*
 * Lets OpenSSL read and write a caller's socket through the platform layer. newSocketBio stores
 * the handle itself as the BIO's data pointer; writeBytes and readBytes take it back with
 * socketOf, make one platform call and pass its result to settle, which sets the retry flags.
 */
#include "net/tls_socket_bio_openssl.h"

#include <cstdint>

namespace {

platform::SocketHandle socketOf(BIO* bio) {
    return reinterpret_cast<intptr_t>(BIO_get_data(bio));
}

// A failed call that would have blocked asks OpenSSL to try again later.
int settle(BIO* bio, int32_t result, int retryFlag) {
    // A flag left from an earlier call would make a hard error look like one to retry.
    BIO_clear_retry_flags(bio);
    if (result < 0 && platform::isWouldBlock(platform::lastSocketError())) {
        BIO_set_flags(bio, BIO_FLAGS_SHOULD_RETRY | retryFlag);
    }
    return result;
}

int writeBytes(BIO* bio, const char* data, int size) {
    return settle(bio, platform::sendBytes(socketOf(bio), data, size), BIO_FLAGS_WRITE);
}

int readBytes(BIO* bio, char* buffer, int size) {
    return settle(bio, platform::receive(socketOf(bio), buffer, size), BIO_FLAGS_READ);
}

long control(BIO*, int command, long, void*) {
    // Nothing is buffered here; every other request is not supported.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* makeMethod() {
    BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vela socket");
    if (method) {
        BIO_meth_set_write(method, writeBytes);
        BIO_meth_set_read(method, readBytes);
        BIO_meth_set_ctrl(method, control);
    }
    return method;
}

}  // namespace

BIO* newSocketBio(platform::SocketHandle socket) {
    // Built on first use and shared by later BIOs; if that fails, null is kept and later calls
    // return null too.
    static BIO_METHOD* const method = makeMethod();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (bio) {
        BIO_set_data(bio, reinterpret_cast<void*>(socket));
        BIO_set_init(bio, 1);
    }
    return bio;
}
