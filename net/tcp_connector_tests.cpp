/*
 * Runs TcpConnector against scripted servers on the loopback addresses and against replaced
 * resolvers. The cases cover refusal, IPv4 and IPv6 peers, moving on to a second address, stops
 * and unknown hosts. Several use elapsed time as evidence, with limits chosen to tell the wanted
 * path from a slower one that would give the same result. Log texts are compared too, because
 * whether a refusal is logged depends on the time-out passed.
 */
#include "net/tcp_connector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"
#include "tests/support/scripted_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// 0x7F000001 is 127.0.0.1. Port 0 is enough in a resolver's answer, as the connector writes the
// real port into each address.
const platform::IpEndpoint kIpv4Loopback = platform::toIpEndpoint({0x7F000001, 0});
const platform::IpEndpoint kIpv6Loopback = *platform::parseIpv6("::1");

// Answers every name with the same addresses.
Resolver answering(std::vector<platform::IpEndpoint> addresses) {
    return [addresses](const std::string&) { return addresses; };
}

// A lookup that hangs until released; shared with the helper thread that
// outlives the connect it was abandoned by.
struct HangingLookup {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;

    // The flag is set under the mutex that the waiting lookup checks it with, so the wake-up
    // cannot be lost.
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST(TcpConnector, RefusedConnectFailsInTheWritabilityWait) {
    LogCapture logs;
    TcpConnector connector;
    connector.server = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    auto start = Clock::now();
    EXPECT_FALSE(connector.connect(10000));
    // Far below the 10000 ms allowed, so the refusal itself ended the wait and not the time-out.
    EXPECT_LT(msSince(start), 2000);
    // Nothing is logged because the time-out is not negative; the next test covers the other case.
    EXPECT_TRUE(logs.texts().empty());
}

TEST(TcpConnector, RefusedBlockingConnectLogsItsReason) {
    LogCapture logs;
    TcpConnector connector;
    connector.server = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    EXPECT_FALSE(connector.connect(-1));
    EXPECT_EQ(connector.connection(), nullptr);
    ASSERT_EQ(logs.texts().size(), 1u);
    // rfind() with position 0 matches only at the start, so this is a prefix check; the reason
    // number after it differs between systems.
    EXPECT_EQ(
        logs.texts()[0].rfind("Failed to connect to server " + connector.server + ", reason ", 0),
        0u);
}

TEST(TcpConnector, ConnectsToDefaultPortAndNamedHost) {
    ScriptedServer server({ServerScript().holdOpen()});
    TcpConnector connector;
    connector.server = "localhost";
    // The server text carries no port, so the connect succeeds only if defaultPort is used.
    connector.defaultPort = server.port();
    ASSERT_TRUE(connector.connect(-1));
    EXPECT_TRUE(connector.connection()->blocking());
    EXPECT_EQ(connector.connection()->peer, platform::toIpEndpoint({0x7F000001, server.port()}));
}

struct Ipv6Row : NamedRow {
    const char* server;  // "PORT" stands for the server's port
    std::vector<platform::IpEndpoint> answer;
};

class Ipv6Server : public testing::TestWithParam<Ipv6Row> {};

TEST_P(Ipv6Server, IsReachedByAddressAndByName) {
    ScriptedServer server({ServerScript().holdOpen()}, Loopback::kIpv6);
    TcpConnector connector;
    connector.setResolverForTesting(answering(GetParam().answer));
    connector.server = GetParam().server;
    // Swaps the four letters for the number: with port 8080, "[::1]:PORT" becomes "[::1]:8080".
    connector.server.replace(connector.server.find("PORT"), 4, std::to_string(server.port()));
    ASSERT_TRUE(connector.connect(1000));
    platform::IpEndpoint expected = kIpv6Loopback;
    expected.port = server.port();
    EXPECT_EQ(connector.connection()->peer, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Ipv6Server,
                         testing::Values(Ipv6Row{"Bracketed", "[::1]:PORT", {}},
                                         Ipv6Row{"NameWithBothFamilies",
                                                 "localhost:PORT",
                                                 {kIpv4Loopback, kIpv6Loopback}}),
                         RowName());

TEST(TcpConnector, RefusingFirstAddressHandsOverAtOnce) {
    ScriptedServer server({ServerScript().holdOpen()});
    TcpConnector connector;
    // The server listens on 127.0.0.1 only, so 127.0.0.2 refuses.
    connector.setResolverForTesting(
        answering({platform::toIpEndpoint({0x7F000002, 0}), kIpv4Loopback}));
    connector.server = "cdn.test:" + std::to_string(server.port());
    auto start = Clock::now();
    ASSERT_TRUE(connector.connect(5000));
    // Must stay below the connector's attempt delay of 250 ms; otherwise a second attempt started
    // by that delay, and not by the refusal, would pass as well.
    EXPECT_LT(msSince(start), 200);
    EXPECT_EQ(connector.connection()->peer, platform::toIpEndpoint({0x7F000001, server.port()}));
}

// The lookup is released only 500 ms after the abort, so a connect that ends within 100 ms of it
// cannot have waited for the resolver.
TEST(TcpConnector, StopEndsAHangingLookupPromptly) {
    auto lookup = std::make_shared<HangingLookup>();
    TcpConnector connector;
    // The lambda holds its own shared_ptr, which keeps the mutex and condition alive for a lookup
    // still running after connect() has returned.
    connector.setResolverForTesting([lookup](const std::string&) {
        std::unique_lock<std::mutex> lock(lookup->mutex);
        lookup->changed.wait(lock, [&] { return lookup->released; });
        return std::vector<platform::IpEndpoint>{};
    });
    connector.server = "hangs.test:80";
    std::atomic<int64_t> stoppedAt{0};
    auto start = Clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stoppedAt = msSince(start);
        connector.abort();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        lookup->release();
    });
    EXPECT_FALSE(connector.connect(5000));
    // Read before join(), which lasts until the stopper has slept its further 500 ms.
    const int64_t endedAt = msSince(start);
    stopper.join();
    EXPECT_EQ(connector.lastFailure(), TcpConnector::Failure::kAborted);
    EXPECT_LT(endedAt - stoppedAt, 100);
}

TEST(TcpConnector, PresetAddressWinsOverServerText) {
    ScriptedServer server({ServerScript().holdOpen()});
    TcpConnector connector;
    // A name under .invalid never resolves, so success shows that the text was not looked up.
    connector.server = "unused.invalid";
    connector.usePresetAddress = true;
    connector.presetAddress = {0x7F000001, server.port()};
    EXPECT_TRUE(connector.connect(1000));
}

TEST(TcpConnector, AbortSticksUntilCleared) {
    ScriptedServer server({ServerScript().holdOpen()});
    TcpConnector connector;
    connector.server = server.hostPort();
    // Aborting before any connection exists leaves only the flag, which must fail the next connect
    // even though the server is listening.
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
    // Ten tries about 300 ms apart take some 3000 ms, less 50 ms of slack for timers. This exceeds
    // the 1000 ms passed to connect() because that limit counts only from the end of the lookup.
    EXPECT_GE(msSince(start), 10 * 300 - 50);
    EXPECT_EQ(logs.texts(),
              (std::vector<std::string>{"gethostbyname error: no-such-host.invalid", "addr err"}));
}

}  // namespace
