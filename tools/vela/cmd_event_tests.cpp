/*
 * Runs the event command against a scripted local server and checks its status, its output and the
 * request it sent.
 */
#include <gtest/gtest.h>

#include "tests/support/scripted_server.h"
#include "tools/vela/commands.h"

namespace {

// Goes through the command table, so the entry that maps "event" to its function is tested too.
int eventThroughTable(const std::vector<std::string>& arguments) {
    for (const Command& command : allCommands()) {
        if (std::string(command.name) == "event") {
            return command.run(arguments);
        }
    }
    ADD_FAILURE() << "no event command";
    return -1;
}

TEST(EventCommand, AnyHttpAnswerCountsAsSent) {
    ScriptedServer server({ServerScript::reply(httpStatus(503, "Service Unavailable"))});
    testing::internal::CaptureStdout();
    // The value "a/b" arrives as "ab", and the ID gains the prefix "cus_".
    EXPECT_EQ(eventThroughTable({"--endpoint", server.url("/mobile/event"), "start", "a/b"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sent cus_start: HTTP 503\n");
    EXPECT_NE(server.received(0).find("\"EventID\":\"cus_start\",\"EventValue\":\"ab\""),
              std::string::npos);
}

TEST(EventCommand, FailedTransferIsOneErrorLine) {
    // Reads the request, then closes without an answer.
    ScriptedServer server({ServerScript().readRequest()});
    testing::internal::CaptureStderr();
    EXPECT_NE(eventThroughTable({"--endpoint", server.url("/mobile/event"), "start"}), 0);
    // The whole of stderr is compared, so a second line would fail the test.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vela event: upload failed: Server returned nothing (no headers, no data) "
              "(curl code 52)\n");
}

}  // namespace
