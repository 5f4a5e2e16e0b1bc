/*
 * Listens on a UDP port and prints the text of each log datagram that parses. Arguments are
 * checked and the address resolved before the socket is opened and bound. The loop that follows
 * ends only when a receive fails, so a normal run lasts until the process is stopped.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "base/log_datagram.h"
#include "net/net_address.h"
#include "net/udp_stack.h"
#include "platform/socket.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

const char kName[] = "logd";

// Owns the handle and closes it on every return; copying is off because two owners would close it
// twice.
class BoundSocket {
  public:
    BoundSocket() : handle(platform::openUdpSocket()) {}
    ~BoundSocket() { platform::closeSocket(handle); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    const platform::SocketHandle handle;
};

std::string endpointText(const platform::Ipv4Endpoint& endpoint) {
    return platform::ipv4Text(endpoint.address) + ":" + std::to_string(endpoint.port);
}

// The largest payload a UDP datagram can carry.
constexpr int32_t kMaxDatagram = 65535;

}  // namespace

int runLogd(const std::vector<std::string>& arguments) {
    Args args;
    long long port = 0;
    if (!args.parse(arguments, {{"port", true}, {"bind", true}}) ||
        !args.integer("port", UdpStack::kDefaultPort, port)) {
        return usageError(kName, args.error());
    }
    if (!args.positional().empty()) {
        return usageError(kName, "unexpected argument '" + args.positional().front() + "'");
    }
    // Port 0 is allowed and lets the system choose. The check comes before the cast to int32_t
    // below.
    if (port < 0 || port > 65535) {
        return usageError(kName, "port " + std::to_string(port) + " is out of range");
    }
    NetAddress where(static_cast<int32_t>(port));
    where.setAddress(args.value("bind", "127.0.0.1"));
    where.resolve();
    if (!where.resolved()) {
        return fail(kName, "cannot resolve '" + where.host() + "'");
    }

    BoundSocket socket;
    if (socket.handle == platform::kNoSocket ||
        !platform::bindSocket(socket.handle, where.endpoint())) {
        return fail(kName, "cannot listen on " + endpointText(where.endpoint()) + ": " +
                               platform::socketErrorText(platform::lastSocketError()));
    }
    // Asks for the real endpoint, as with port 0 the requested one says nothing; if that fails,
    // the requested one is shown.
    auto bound = platform::localEndpoint(socket.handle);
    std::fprintf(stderr, "vela logd: listening on %s\n",
                 endpointText(bound.value_or(where.endpoint())).c_str());

    std::vector<char> buffer(kMaxDatagram);
    for (;;) {
        // An empty datagram gives 0, which is no error and goes on to the parser.
        int32_t got = platform::receive(socket.handle, buffer.data(), kMaxDatagram);
        if (got < 0) {
            return fail(
                kName, "receive failed: " + platform::socketErrorText(platform::lastSocketError()));
        }
        // Anything that is not a whole log datagram is somebody else's traffic.
        if (auto datagram = parseLogDatagram(buffer.data(), static_cast<size_t>(got))) {
            std::fwrite(datagram->text.data(), 1, datagram->text.size(), stdout);
            // Flushed each time, since stdout into a pipe is buffered and a reader would wait.
            std::fflush(stdout);
        }
    }
}
