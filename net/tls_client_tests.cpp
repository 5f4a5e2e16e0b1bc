/*
 * Checks that aborting a connection from another thread ends a TLS handshake whose server stays
 * silent. TcpConnector supplies the plain connection, startTls() blocks on it, and a second thread
 * calls abort() once the server has received something.
 */
#include "net/tls_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/tcp_connector.h"
#include "tests/support/scripted_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The server takes the client's hello and never answers it.
TEST(TlsStart, AStopWakesAHandshakeTheServerLeavesHanging) {
    ScriptedServer server({ServerScript().holdOpen()});
    TcpConnector connector;
    connector.server = server.hostPort();
    ASSERT_TRUE(connector.connect(1000));
    std::thread stopper([&] {
        // Waits up to 200 times 10 ms, about 2 s, for the client's first bytes, so that the abort
        // lands inside the handshake and not before it.
        for (int i = 0; i < 200 && server.received(0).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        connector.abort();
    });
    const auto start = Clock::now();
    TlsStart started =
        startTls(*connector.connection(), "localhost", "hanging", 30000, [] { return false; });
    stopper.join();
    EXPECT_EQ(started.failure, TlsStart::Failure::kBroken) << started.text;
    // Well under the handshake's own 30000 ms, so only the abort can have ended it.
    EXPECT_LT(msSince(start), 3000);
    // A TLS handshake record: the hello went out before the stop.
    ASSERT_FALSE(server.received(0).empty());
    EXPECT_EQ(server.received(0)[0], '\x16');
}

}  // namespace
