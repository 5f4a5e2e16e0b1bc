/*
 * Each test hands connectTo one ServerScript, gets back the fixture's Connection and checks what
 * its reads and sends return as the peer answers, stalls or closes. The calls report the same
 * event differently, and the tests pin this down: on a timeout readLine gives -1, readSome 0 and
 * readFull the count so far, while on a closed connection readLine gives -2 and the other two -1.
 * Time limits are checked with upper bounds well above the limit asked for, so a busy machine does
 * not fail them.
 */
#include "net/connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/tcp_connector.h"
#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"
#include "tests/support/scripted_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A connector already connected to a server that plays one script.
class ConnectionTest : public testing::Test {
  protected:
    // The server has to exist first, because the connector takes its address from hostPort(). The
    // returned reference belongs to connector_, so it is good for the length of one test.
    Connection& connectTo(ServerScript script) {
        server_ = std::make_unique<ScriptedServer>(std::vector<ServerScript>{std::move(script)});
        connector_.server = server_->hostPort();
        EXPECT_TRUE(connector_.connect(1000));
        return *connector_.connection();
    }

    // Declared before connector_ and so destroyed after it: the client side goes away while the
    // server still exists.
    std::unique_ptr<ScriptedServer> server_;
    TcpConnector connector_;
};

struct LineCase : NamedRow {
    std::string sent;
    std::vector<std::string> lines;  // each call's text; its result is its length
};

class ReadLine : public ConnectionTest, public testing::WithParamInterface<LineCase> {};

TEST_P(ReadLine, SplitsAtLineEnds) {
    Connection& connection = connectTo(ServerScript().send(GetParam().sent));
    char buffer[Connection::kLineBufferSize];
    for (const std::string& expected : GetParam().lines) {
        int32_t result = connection.readLine(buffer, 1000);
        // A piece that fills the buffer up to its terminating zero is reported as the whole buffer
        // size, one more than its text length. Other pieces report their plain length, 0 for an
        // empty line.
        int32_t expectedResult = expected.size() == Connection::kLineBufferSize - 1
                                     ? Connection::kLineBufferSize
                                     : static_cast<int32_t>(expected.size());
        EXPECT_EQ(result, expectedResult);
        EXPECT_EQ(std::string(buffer), expected);
    }
}

// LongLineCut loses nothing at the cut: 1499 and 501 characters make up the 2000 sent, and the
// second call ends at the real line end. A carriage return is dropped only directly before the
// line feed, so "a\rb" keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadLine,
    testing::Values(LineCase{"StatusLine", "HTTP/1.1 200 OK\r\n", {"HTTP/1.1 200 OK"}},
                    LineCase{"CrLfAlone", "\r\n", {""}}, LineCase{"BareLf", "\n", {""}},
                    LineCase{"LoneCrKept", "a\rb\n", {"a\rb"}},
                    LineCase{"TwoLines", "one\r\ntwo\n", {"one", "two"}},
                    LineCase{"LongLineCut",
                             std::string(2000, 'x') + "\r\n",
                             {std::string(1499, 'x'), std::string(501, 'x')}}),
    RowName());

TEST_F(ConnectionTest, PeerCloseEndsLineWithMinusTwo) {
    Connection& connection = connectTo(ServerScript().send("partial"));
    char buffer[Connection::kLineBufferSize];
    // The seven characters before the close do not count as a line. A lastError() of 0 tells an
    // orderly close from a socket error.
    EXPECT_EQ(connection.readLine(buffer, 1000), -2);
    EXPECT_EQ(connection.lastError(), 0);
}

TEST_F(ConnectionTest, NothingWaitingTimesOut) {
    Connection& connection = connectTo(ServerScript().holdOpen());
    // Must exist before the read, since the timeout's log line is counted below.
    LogCapture logs;
    char buffer[Connection::kLineBufferSize];
    EXPECT_EQ(connection.readLine(buffer, 0), -1);
    EXPECT_EQ(logs.count("read line err"), 1);
    EXPECT_EQ(connection.readSome(buffer, 10, 0), 0);
}

TEST_F(ConnectionTest, TrickledLineEndsAtItsDeadline) {
    Connection& connection = connectTo(ServerScript().trickle(std::string(100, 'x'), 10));
    char buffer[Connection::kLineBufferSize];
    auto start = Clock::now();
    // No line end is ever sent, so the result tells the two endings apart: -1 is the deadline,
    // whereas -2 would mean the call had lasted until the peer closed. A limit that began anew
    // with each arriving byte would fail here.
    EXPECT_EQ(connection.readLine(buffer, 100), -1);
    EXPECT_LT(msSince(start), 600);
}

TEST_F(ConnectionTest, ReadFullGathersPiecesAndReportsShortfall) {
    Connection& connection = connectTo(ServerScript().sendInPieces(std::string(3000, 'y'), 7));
    std::string buffer(4000, '\0');
    // Takes 2500 of the 3000 bytes, which leaves 500 for the last call. The request for 0 bytes in
    // between succeeds without using up any of them.
    EXPECT_EQ(connection.readFull(buffer.data(), 2500, 1000), 2500);
    EXPECT_EQ(connection.readFull(buffer.data(), 0, 1000), 0);
    EXPECT_EQ(connection.readFull(buffer.data(), 1000, 1000), -1);  // 500 come, then the close
}

TEST_F(ConnectionTest, ReadFullTimesOutWithCountSoFar) {
    Connection& connection = connectTo(ServerScript().send("abc").holdOpen());
    // The bytes are there before the short wait starts, however busy the
    // machine is.
    ASSERT_TRUE(connection.waitReadable(5000));
    char buffer[10];
    // The peer is still there, so the three bytes are reported as a count; had it closed, the
    // shortfall would be -1.
    EXPECT_EQ(connection.readFull(buffer, 10, 50), 3);
}

TEST_F(ConnectionTest, SendAllDeliversEverything) {
    Connection& connection = connectTo(ServerScript().holdOpen());
    std::string data(100000, 'z');
    EXPECT_EQ(connection.sendAll(data.data(), static_cast<int32_t>(data.size())), 100000);
    EXPECT_EQ(connection.sendAll(data.data(), 0), 0);
    connection.close();
    EXPECT_EQ(connection.sendAll(data.data(), 1), -1);
    // The server records what it receives independently of this thread, so the test polls for up
    // to 100 times 5 ms before comparing.
    for (int i = 0; i < 100 && server_->received(0).size() < data.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(server_->received(0), data);
}

TEST_F(ConnectionTest, AbortFromAnotherThreadWakesALongRead) {
    Connection& connection = connectTo(ServerScript().holdOpen());
    // The pause lets the main thread get into its read first, so that the abort has a waiting call
    // to wake.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        connector_.abort();
    });
    char buffer[100];
    auto start = Clock::now();
    // The interrupted call may end as a timeout (0) or as an error (-1); what matters is that it
    // returns long before its 10 seconds are up.
    EXPECT_LE(connection.readSome(buffer, sizeof buffer, 10000), 0);
    EXPECT_LT(msSince(start), 2000);
    stopper.join();
    // After the join the abort is certainly complete, and from then on only -1 will do: an aborted
    // connection does not go back to waiting.
    EXPECT_EQ(connection.readSome(buffer, sizeof buffer, 10000), -1);
}

TEST_F(ConnectionTest, ClosedConnectionReadsNothing) {
    Connection& connection = connectTo(ServerScript().send("data\n"));
    connection.close();
    char buffer[Connection::kLineBufferSize];
    // The peer did send a full line, but after a local close it must not be handed out, whether or
    // not it had arrived.
    EXPECT_EQ(connection.readLine(buffer, 100), -2);
    EXPECT_EQ(connection.readFull(buffer, 4, 100), -1);
    EXPECT_EQ(connection.readSome(buffer, 4, 100), -1);
    EXPECT_FALSE(connection.waitReadable(-1));
}

}  // namespace
