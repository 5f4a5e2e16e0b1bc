#pragma once

#include <openssl/bio.h>

#include "platform/socket.h"

// An OpenSSL BIO over a socket through platform/socket.h, whose sends never
// raise a signal: OpenSSL's own socket BIO writes with plain write(), which
// kills the process with SIGPIPE when the peer has gone (or a stop has shut
// the socket down) while TLS sends. Non-blocking; the socket stays the
// caller's. Null when it cannot be made.
BIO* newSocketBio(platform::SocketHandle socket);
