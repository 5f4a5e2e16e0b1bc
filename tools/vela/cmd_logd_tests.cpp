/*
 * Starts the real binary as a child process and checks what it prints. The first test sends
 * datagrams to the port that the child reports. The second runs it with arguments it must refuse
 * and compares exit status and message.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/log_datagram.h"
#include "platform/socket.h"
#include "tests/support/child_process.h"

namespace {

using Stream = ChildProcess::Stream;

class Sender {
  public:
    explicit Sender(uint16_t port) : socket_(platform::openUdpSocket()), port_(port) {}
    ~Sender() { platform::closeSocket(socket_); }
    void send(const std::string& bytes) {
        platform::sendTo(socket_, {0x7F000001, port_}, bytes.data(),
                         static_cast<int32_t>(bytes.size()));
    }

  private:
    platform::SocketHandle socket_;
    uint16_t port_;
};

TEST(Logd, PrintsTheTextOfEveryWellFormedDatagram) {
    // Port 0 lets the system pick a free port, so parallel runs don't collide.
    ChildProcess logd({VELA_BINARY, "logd", "--port", "0"});
    // The line appears after the bind, so nothing sent from here on arrives too early.
    auto listening = logd.readLine(5000, Stream::kError);
    ASSERT_TRUE(listening) << logd.errors();
    const std::string prefix = "vela logd: listening on 127.0.0.1:";
    ASSERT_EQ(listening->rfind(prefix, 0), 0u) << *listening;
    Sender sender(static_cast<uint16_t>(std::stoi(listening->substr(prefix.size()))));

    const std::string first = "[14:03:07 52] NETWORK(ERR): Incorrect Port\r\n";
    const std::string cut = buildLogDatagram(0, 1, "cut short\r\n");
    sender.send(buildLogDatagram(5, 1, first));
    sender.send("short");
    // Three bytes short of its full length, so it must be dropped.
    sender.send(cut.substr(0, cut.size() - 3));
    sender.send(buildLogDatagram(0, 4, "[09:05:03 7] MAIN(INFO): second\r\n"));

    EXPECT_EQ(logd.readLine(5000), "[14:03:07 52] NETWORK(ERR): Incorrect Port\r");
    // Coming right after the first line, it shows that the two malformed datagrams printed
    // nothing.
    EXPECT_EQ(logd.readLine(5000), "[09:05:03 7] MAIN(INFO): second\r");
    EXPECT_FALSE(logd.exited());
}

TEST(Logd, RefusesBadArguments) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {"port out of range", {"--port", "70000"}, "vela logd: port 70000 is out of range\n"},
        {"unknown option", {"--verbose"}, "vela logd: unknown option --verbose\n"},
        {"stray argument", {"extra"}, "vela logd: unexpected argument 'extra'\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = {VELA_BINARY, "logd"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess logd(command);
        // 2 is the status for a usage error; the message ends with a pointer to the help.
        EXPECT_EQ(logd.wait(5000), 2) << c.name;
        EXPECT_EQ(logd.errors(), std::string(c.error) + "see 'vela help logd'\n") << c.name;
    }
}

}  // namespace
