/*
 * Drives the logging service with a real temporary file and UDP sockets on loopback, and compares
 * what arrives with the expected bytes. The dispatcher and its routing belong to the whole
 * process, so the fixture sets the clock before a test and stops the service after it. Lines
 * travel from log() through the per-level routing to the file or to a LogServer, whose queue the
 * test then reads. The file is read only after logging has stopped.
 */
#include "net/log_service.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/log_datagram.h"
#include "platform/socket.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_dir.h"

namespace {

// How long to wait for a datagram that must not come. A passing check spends all of this time, so
// it is much shorter than the default wait for an expected one.
constexpr int kWaitMs = 50;

// A bound UDP socket standing in for the log server.
class LogServer {
  public:
    explicit LogServer(uint16_t port = 0) : socket_(platform::openUdpSocket()) {
        // The address is 127.0.0.1. Port 0 lets the system pick a free port, which is why the real
        // one is read back from the socket below.
        platform::bindSocket(socket_, {0x7F000001, port});
        auto local = platform::localEndpoint(socket_);
        port_ = local ? local->port : 0;
    }
    ~LogServer() { platform::closeSocket(socket_); }

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Takes one datagram off the queue, header included. A timeout and a failed receive both give
    // nullopt, while an empty datagram would give an empty string.
    std::optional<std::string> receive(int timeoutMs = 1000) {
        if (!platform::waitReadable(socket_, timeoutMs)) {
            return std::nullopt;
        }
        char buffer[4096];
        int32_t got = platform::receive(socket_, buffer, sizeof buffer);
        return got < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, got));
    }
    // Like receive, but keeps only the text behind the header. A datagram that does not parse
    // looks the same as a timeout.
    std::optional<std::string> receiveText(int timeoutMs = 1000) {
        auto datagram = receive(timeoutMs);
        if (!datagram) {
            return std::nullopt;
        }
        auto parsed = parseLogDatagram(datagram->data(), datagram->size());
        return parsed ? std::optional<std::string>(parsed->text) : std::nullopt;
    }

  private:
    platform::SocketHandle socket_;
    uint16_t port_ = 0;
};

// Builds the time from local calendar fields, so the stamp reads 14:03:07 in whatever time zone
// the tests run. The 52000 microseconds appear as 52 in the expected lines.
TimeVal fixedClock() {
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 10;
    local.tm_mday = 1;
    local.tm_hour = 14;
    local.tm_min = 3;
    local.tm_sec = 7;
    // A negative value makes mktime work out daylight saving itself; a wrong fixed value could
    // move the hour.
    local.tm_isdst = -1;
    return {static_cast<int64_t>(std::mktime(&local)), 52000};
}

// WARN gets no sinks here, and FATAL gets only the report server; the launcher test relies on both
// to show lines that reach nobody.
void configureLauncher() {
    setLevelSinks(DEBUG, "LOGSERVER");
    setLevelSinks(INFO, "LOGSERVER");
    setLevelSinks(ERR, "LOGSERVER,FILE");
    setLevelSinks(FATAL, "REPORTSERVER");
}

void configureUpdater() {
    setLevelSinks(DEBUG, "LOGSERVER");
    setLevelSinks(ERR, "LOGSERVER,FILE");
    setLevelSinks(FATAL, "LOGSERVER,FILE");
}

class Logging : public ::testing::Test {
  protected:
    void SetUp() override { setLogClockForTesting(&fixedClock); }
    void TearDown() override {
        // Also runs after tests that have already stopped logging through fileAfterStop, so
        // stopping twice in a row must stay harmless.
        stopLoggingForTesting();
        setLogClockForTesting(nullptr);
    }

    // Closing the file is what flushes it.
    std::string fileAfterStop(const std::string& path) {
        stopLoggingForTesting();
        return TempDir::read(path);
    }

    TempDir dir_;
    // Keeps the lines routed to the log server away from the real port.
    LogServer server_;
};

// Logs one line at each stage: before the start, after the start but before any routing, and after
// both. Only the third may reach the file, which also shows that sinks set before startLogging are
// not kept.
TEST_F(Logging, LinesBeforeStartAreDropped) {
    const std::string path = dir_.file("update.log");
    log(MAIN, ERR, "too early");
    setLevelSinks(ERR, "FILE");
    startLogging(path, server_.address());
    log(MAIN, ERR, "not routed yet");
    configureUpdater();
    log(MAIN, ERR, "routed");
    EXPECT_EQ(fileAfterStop(path), "[14:03:07 52] MAIN(ERR): routed\r\n");
}

TEST_F(Logging, LauncherSendsErrorsAndInfoToTheLogServerOnly) {
    LogServer server;
    startLogging(std::nullopt, server.address());
    configureLauncher();

    log(NETWORK, ERR, "Incorrect Port");
    const std::string line = "[14:03:07 52] NETWORK(ERR): Incorrect Port\r\n";
    // The explicit length of 12 keeps the zero bytes of the header; without it the string would
    // end at the first of them. The first byte, 0x2c, is 44, the length of the line with its
    // "\r\n".
    EXPECT_EQ(server.receive(), std::string("\x2c\0\0\0\x05\0\0\0\x01\0\0\0", 12) + line);

    log(MAIN, FATAL, "fatal goes to the report server, which is never opened");
    log(MAIN, WARN, "warnings go nowhere");
    log(GUI, INFO, "info");
    // Datagrams queue in the order they were sent, so finding the INFO line next proves that the
    // FATAL and WARN lines before it sent nothing. The short wait then proves that nothing follows
    // it.
    EXPECT_EQ(server.receiveText(), "[14:03:07 52] GUI(INFO): info\r\n");
    EXPECT_FALSE(server.receive(kWaitMs));
}

TEST_F(Logging, UpdaterLogFileIsAppendedUpToTheLimitAndRestartedAbove) {
    struct Case {
        const char* name;
        std::optional<size_t> existingSize;
        bool kept;
    };
    const Case cases[] = {
        {"at the limit: appended", 1000000, true},
        {"above the limit: truncated", 1000001, false},
        {"missing, folder included: created", std::nullopt, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // In the last case nothing creates the "log" folder beforehand, so startLogging has to.
        const std::string path = dir.file("log/update.log");
        const std::string old = c.existingSize ? std::string(*c.existingSize, 'o') : "";
        if (c.existingSize) {
            dir.write("log/update.log", old);
        }
        // Does nothing while logging runs, so each pass depends on fileAfterStop at the end of the
        // pass before it to get its own file opened.
        startLogging(path, server_.address());
        configureUpdater();
        log(RES, FATAL, "new");
        const std::string expected = (c.kept ? old : "") + "[14:03:07 52] RES(FATAL): new\r\n";
        // Compares with == inside EXPECT_TRUE so that a failure prints the case name instead of a
        // million characters.
        EXPECT_TRUE(fileAfterStop(path) == expected) << c.name;
    }
}

TEST_F(Logging, LongLineIsWholeInTheFileAndCutInTheDatagram) {
    LogServer server;
    const std::string path = dir_.file("update.log");
    startLogging(path, server.address());
    configureUpdater();
    const std::string text(3000, 'x');
    log(MAIN, ERR, "%s", text.c_str());
    const std::string line = "[14:03:07 52] MAIN(ERR): " + text + "\r\n";
    // The prefix takes 25 characters, so the whole line has 25 + 3000 + 2 = 3027. The datagram
    // keeps the first 2036, which leaves 2011 of the x's and no line end.
    EXPECT_EQ(server.receiveText(), line.substr(0, 2036));
    EXPECT_EQ(fileAfterStop(path), line);
}

// A log server started after the program must still get its lines, although
// the earlier datagrams to the closed port left an error on the socket.
TEST_F(Logging, LogServerStartedLaterReceivesLines) {
    // Only picks a port number; nothing is bound to it until the LogServer below, so the three
    // lines in the loop go to a closed port.
    const uint16_t port = freeLoopbackPort(Transport::kUdp);
    ASSERT_NE(port, 0);
    startLogging(std::nullopt, "127.0.0.1:" + std::to_string(port));
    configureUpdater();
    for (int i = 0; i < 3; ++i) {
        log(MAIN, ERR, "nobody listens");
    }
    LogServer server(port);
    log(MAIN, ERR, "first");
    log(MAIN, ERR, "second");
    // The first line may still meet the refusal of an earlier datagram.
    const std::string second = "[14:03:07 52] MAIN(ERR): second\r\n";
    auto text = server.receiveText();
    // If "first" got through, it is read first and a second read is needed. If it was lost, the
    // first read already holds "second".
    if (text != second) {
        text = server.receiveText();
    }
    EXPECT_EQ(text, second);
}

TEST_F(Logging, ThreadsWriteWholeLinesToTheFile) {
    // Goes back to the real clock, so the stamps vary and the check below skips over them instead
    // of comparing them.
    setLogClockForTesting(nullptr);
    const std::string path = dir_.file("update.log");
    startLogging(path, server_.address());
    configureUpdater();
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                // The temporary string lives until the end of the whole statement, so its c_str()
                // stays valid throughout the call.
                log(PLUGIN, ERR, "thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string contents = fileAfterStop(path);
    int next[kThreads] = {};
    size_t start = 0;
    int lines = 0;
    // Moves start past each "\r\n". Text after the last line end would leave start short of the
    // file's size, which the check after the loop catches.
    for (size_t end; (end = contents.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = contents.substr(start, end - start);
        int t = -1;
        int i = -1;
        char body[128] = {};
        // The fields marked %*d are read but not counted, so a whole line gives exactly 3. The
        // width 127 leaves room in body for the closing zero.
        ASSERT_EQ(
            std::sscanf(line.c_str(), "[%*d:%*d:%*d %*d] PLUGIN(ERR): thread %d line %d %127s", &t,
                        &i, body),
            3)
            << line;
        // Must come before next[t] is touched, since t was read from the file and a garbled line
        // could hold any number.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // Lines of different threads may mix freely, but each thread's own numbers must run 0, 1,
        // 2 and so on.
        EXPECT_EQ(i, next[t]++) << "lines of one thread keep their order";
        EXPECT_EQ(body, std::string(100, 'a' + t));
        ++lines;
    }
    EXPECT_EQ(start, contents.size());
    EXPECT_EQ(lines, kThreads * kLines);
}

}  // namespace
