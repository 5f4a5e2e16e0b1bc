#include "net/tcp_connector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/log_capture.h"
#include "tests/support/scripted_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(TcpConnector, RefusedConnectFailsInTheWritabilityWait) {
    LogCapture logs;
    TcpConnector connector;
    connector.server = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    auto start = Clock::now();
    EXPECT_FALSE(connector.connect(10000));
    EXPECT_LT(msSince(start), 2000);
    EXPECT_TRUE(logs.texts().empty());
}

TEST(TcpConnector, RefusedBlockingConnectLogsItsReason) {
    LogCapture logs;
    TcpConnector connector;
    connector.server = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    EXPECT_FALSE(connector.connect(-1));
    EXPECT_EQ(connector.connection(), nullptr);
    ASSERT_EQ(logs.texts().size(), 1u);
    EXPECT_EQ(
        logs.texts()[0].rfind("Failed to connect to server " + connector.server + ", reason ", 0),
        0u);
}

TEST(TcpConnector, ConnectsToDefaultPortAndNamedHost) {
    ScriptedServer server({ServerScript().holdOpen()});
    TcpConnector connector;
    connector.server = "localhost";
    connector.defaultPort = server.port();
    ASSERT_TRUE(connector.connect(-1));
    EXPECT_TRUE(connector.connection()->blocking());
    EXPECT_EQ(connector.connection()->peer.port, server.port());
    EXPECT_EQ(connector.connection()->peer.address, 0x7F000001u);
}

TEST(TcpConnector, PresetAddressWinsOverServerText) {
    ScriptedServer server({ServerScript().holdOpen()});
    TcpConnector connector;
    connector.server = "unused.invalid";
    connector.usePresetAddress = true;
    connector.presetAddress = {0x7F000001, server.port()};
    EXPECT_TRUE(connector.connect(1000));
}

TEST(TcpConnector, AbortSticksUntilCleared) {
    ScriptedServer server({ServerScript().holdOpen()});
    TcpConnector connector;
    connector.server = server.hostPort();
    connector.abort();
    EXPECT_FALSE(connector.connect(1000));
    connector.clearAbort();
    EXPECT_TRUE(connector.connect(1000));
    connector.close();
    EXPECT_EQ(connector.connection(), nullptr);
}

TEST(TcpConnector, UnknownHostTriesTenTimesThenFails) {
    LogCapture logs;
    TcpConnector connector;
    connector.server = "no-such-host.invalid";
    auto start = Clock::now();
    EXPECT_FALSE(connector.connect(1000));
    EXPECT_GE(msSince(start), 10 * 300 - 50);
    EXPECT_EQ(logs.texts(),
              (std::vector<std::string>{"gethostbyname error: no-such-host.invalid", "addr err"}));
}

}  // namespace
