/*
 * Runs the uploader against scripted local servers and checks the bytes sent, the log lines and
 * the outcome. Beyond the single request, the tests cover the proxy setting, bursts of events,
 * peers that stall, and what the destructor does with runs that are still going. A server is
 * declared before its uploader, so the uploader's destructor can finish its runs while the server
 * still exists. Timing checks use lower bounds to prove that uploads do not overlap and upper
 * bounds to prove that limits hold.
 */
#include "net/events/tally_log_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include "base/log.h"
#include "net/events/adapter_address.h"
#include "net/events/system_name.h"
#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"
#include "tests/support/scripted_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using Status = UploadOutcome::Status;

const char kAppKey[] = "0123456789ABCDEF0123456789ABCDEF";
// Differs from the application key, which is sent openly, so that a search for the secret cannot
// hit the key by mistake.
const char kSecret[] = "FEDCBA9876543210FEDCBA9876543210";

TallySettings settingsFor(const std::string& endpoint, const std::string& proxy = "") {
    return {endpoint, kAppKey, kSecret, proxy};
}

// A constant time keeps CreateTime, TimeStamp and the signature in the expected request the same
// on every run.
int64_t fixedClock() {
    return 1700000000;
}

// Empty when the request has no blank line, that is, when its head never ended.
std::string bodyOf(const std::string& request) {
    size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// Category, level and the whole text must match, so a message logged at the wrong level is not
// found.
bool hasLine(const LogCapture& capture, int level, const std::string& text) {
    for (const LogCapture::Line& line : capture.lines()) {
        if (line.category == MAIN && line.level == level && line.text == text) {
            return true;
        }
    }
    return false;
}

TEST(TallyLogThread, PostsTheTokenEntryAndTheBodyInNameOrder) {
    LogCapture capture;
    ScriptedServer server({ServerScript::reply(httpOk("{}"))});
    CTallyLogThread uploader(settingsFor(server.url("/mobile/event")), &fixedClock);
    // The four pieces of the value join up once the slash and the angle brackets are removed,
    // giving "abcd" in the body and in the log.
    uploader.setCurrentEvent("start", "a/b<c>d");
    UploadOutcome outcome = uploader.start().get();
    ASSERT_EQ(outcome.status, Status::kCompleted) << outcome.reason;
    EXPECT_EQ(outcome.responseCode, 200);

    // The device id and model depend on the machine, so they are computed with the same functions
    // the uploader uses; everything else is written out literally.
    const std::string body =
        "{\"AccountID\":\"0\",\"AppKey\":\"0123456789ABCDEF0123456789ABCDEF\","
        "\"ChannelCode\":\"10202\",\"CreateTime\":\"1700000000\",\"DeviceID\":\"" +
        deviceIdOf(GetAdapterAddressText()) + "\",\"DeviceModel\":\"" + GetSystemName() +
        "\",\"EventID\":\"cus_start\",\"EventValue\":\"abcd\",\"Platform\":\"4\","
        "\"ServerID\":\"0\",\"UserID\":\"0\"}";
    // Host, Accept, Content-Length and Content-Type are libcurl's own; the
    // uploader adds only the entry whose first line ends in a bare line feed.
    const std::string expected =
        "POST /mobile/event HTTP/1.1\r\n"
        "Host: " +
        server.hostPort() +
        "\r\n"
        "Accept: */*\r\n"
        "contentType:application/json;charset=utf-8\n"
        "_TALLY_TOKEN_:{\"AppKey\":\"0123456789ABCDEF0123456789ABCDEF\",\"Sign\":\"047cc3\","
        "\"TimeStamp\":\"1700000000\"}\r\n"
        "Content-Length: " +
        std::to_string(body.size()) +
        "\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "\r\n" +
        body;
    // Compares the request byte for byte, so an extra header, a changed order or a different line
    // ending fails the test.
    EXPECT_EQ(server.received(0), expected);
    EXPECT_EQ(server.received(0).find(kSecret), std::string::npos);

    EXPECT_TRUE(hasLine(capture, INFO, "tally log eventid:cus_start eventvalue:abcd"));
    EXPECT_TRUE(hasLine(capture, INFO, "CTallyLogThread Upload Succesed !!!   ReponseCode:200"));
    // The secret goes into the signature only, so it must not show up in any captured log line
    // either.
    for (const std::string& text : capture.texts()) {
        EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
    }
}

TEST(TallyLogThread, ErrorStatusIsLoggedThroughTheSuccessLine) {
    LogCapture capture;
    ScriptedServer server({ServerScript::reply(httpStatus(500, "Internal Server Error"))});
    CTallyLogThread uploader(settingsFor(server.url("/mobile/event")), &fixedClock);
    uploader.setCurrentEvent("pause", "");
    UploadOutcome outcome = uploader.start().get();
    // kCompleted means that an HTTP exchange took place, not that the server accepted the event;
    // only the response code shows the 500.
    EXPECT_EQ(outcome.status, Status::kCompleted);
    EXPECT_EQ(outcome.responseCode, 500);
    EXPECT_TRUE(hasLine(capture, INFO, "CTallyLogThread Upload Succesed !!!   ReponseCode:500"));
}

TEST(TallyLogThread, TheProxySettingCarriesThePost) {
    ScriptedServer proxy({ServerScript::reply(httpOk("{}"))});
    // Names under .invalid never resolve, so the upload can complete only if the proxy is really
    // used.
    CTallyLogThread uploader(
        settingsFor("http://analytics.invalid/mobile/event", "http://u:p@" + proxy.hostPort()),
        &fixedClock);
    uploader.setCurrentEvent("start", "");
    EXPECT_EQ(uploader.start().get().status, Status::kCompleted);
    const std::string request = proxy.received(0);
    // A request through an HTTP proxy carries the full address in its first line, unlike the bare
    // path sent to a server directly.
    EXPECT_EQ(request.rfind("POST http://analytics.invalid/mobile/event HTTP/1.1\r\n", 0), 0u)
        << request;
    // dTpw is the Base64 form of "u:p", the credentials in the proxy setting.
    EXPECT_NE(request.find("\r\nProxy-Authorization: Basic dTpw\r\n"), std::string::npos);
}

TEST(TallyLogThread, NoProxySettingGoesStraightWhateverTheEnvironment) {
    ScriptedServer server({ServerScript::reply(httpOk("{}"))});
    // Nothing listens on this port, so an upload that followed the environment variable would fail
    // to connect.
    const std::string deadProxy = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    ::setenv("http_proxy", deadProxy.c_str(), 1);
    CTallyLogThread uploader(settingsFor(server.url("/mobile/event"), "none"), &fixedClock);
    uploader.setCurrentEvent("start", "");
    // Waiting for the outcome here keeps the variable set for the whole upload; it is removed only
    // afterwards.
    UploadOutcome outcome = uploader.start().get();
    ::unsetenv("http_proxy");
    EXPECT_EQ(outcome.status, Status::kCompleted) << outcome.reason;
}

TEST(TallyLogThread, NoServerEndsWithTheFailureLine) {
    LogCapture capture;
    const std::string endpoint =
        "http://127.0.0.1:" + std::to_string(ScriptedServer::closedPort()) + "/mobile/event";
    CTallyLogThread uploader(settingsFor(endpoint), &fixedClock);
    uploader.setCurrentEvent("start", "");
    const auto began = Clock::now();
    UploadOutcome outcome = uploader.start().get();
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(5500));
    EXPECT_EQ(outcome.status, Status::kTransferFailed);
    // The event line is logged whether or not the transfer worked, here with nothing after the
    // last colon because the value is empty.
    EXPECT_TRUE(hasLine(capture, INFO, "tally log eventid:cus_start eventvalue:"));
    // Code 7 is libcurl's "couldn't connect", and the reason is its own text for that code.
    EXPECT_TRUE(hasLine(
        capture, ERR, "CTallyLogThread Upload Failed ! Code:7 Reason:Couldn't connect to server"));
}

TEST(TallyLogThread, BurstIsSentOneAfterAnotherWithNoEventLost) {
    const int kEvents = 6;
    const int kServerPauseMs = 20;
    // Every connection plays this script, so each upload lasts at least the pause.
    ScriptedServer server({ServerScript().readRequest().pause(kServerPauseMs).send(httpOk(""))});
    CTallyLogThread uploader(settingsFor(server.url("/mobile/event")), &fixedClock);
    const auto began = Clock::now();
    // The futures are kept and not waited on inside the loop, so that later events are posted
    // while earlier uploads are still going.
    std::vector<std::future<UploadOutcome>> outcomes;
    for (int i = 0; i < kEvents; ++i) {
        uploader.setCurrentEvent("progress", std::to_string(i));
        outcomes.push_back(uploader.start());
    }
    for (auto& outcome : outcomes) {
        EXPECT_EQ(outcome.get().status, Status::kCompleted);
    }
    // Overlapping uploads would share the server's pauses.
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(kEvents * kServerPauseMs));

    ASSERT_EQ(server.connectionCount(), kEvents);
    std::set<std::string> values;
    for (int i = 0; i < kEvents; ++i) {
        const std::string body = bodyOf(server.received(i));
        const std::string key = "\"EventValue\":\"";
        size_t at = body.find(key);
        ASSERT_NE(at, std::string::npos) << body;
        // Takes the text between the key's opening quote and the next quote, which works because
        // the values here are plain digits.
        values.insert(
            body.substr(at + key.size(), body.find('"', at + key.size()) - at - key.size()));
    }
    // Compared as a set because a mutex does not promise to serve waiting threads in order: each
    // event must arrive, but not in the order of posting.
    EXPECT_EQ(values, (std::set<std::string>{"0", "1", "2", "3", "4", "5"}));
}

TEST(TallyLogThread, DestructionWaitsForTheRunInProgress) {
    LogCapture capture;
    ScriptedServer server({ServerScript().readRequest().pause(30).send(httpOk(""))});
    {
        CTallyLogThread uploader(settingsFor(server.url("/mobile/event")), &fixedClock);
        uploader.setCurrentEvent("completeRes_ESC", "");
        // The future is dropped at once. One that comes from a std::promise does not block when
        // destroyed, so any waiting is done by the uploader's destructor at the end of the scope.
        uploader.start();
    }
    // Checked after the scope has ended, when the run must have connected and logged its result.
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_TRUE(hasLine(capture, INFO, "CTallyLogThread Upload Succesed !!!   ReponseCode:200"));
}

constexpr std::chrono::milliseconds kShortLimit{400};
const std::string kLongBody(200, 'x');

// Keeps the blank line, hence the 4 added for its two line ends, so the client sees a complete
// head and goes on to wait for the body.
std::string headOf(const std::string& reply) {
    return reply.substr(0, reply.find("\r\n\r\n") + 4);
}

struct StallRow : NamedRow {
    ServerScript script;
};

class TallyUploadStall : public testing::TestWithParam<StallRow> {};

// A peer that keeps each read busy but never finishes is cut off by the
// whole upload's limit, not by a limit per read.
TEST_P(TallyUploadStall, EndsWithinTheUploadLimit) {
    LogCapture capture;
    ScriptedServer server({GetParam().script});
    CTallyLogThread uploader(settingsFor(server.url("/mobile/event")), &fixedClock);
    // Has to come before start(), since the worker reads the limit as soon as its turn comes.
    uploader.setUploadLimitForTesting(kShortLimit);
    uploader.setCurrentEvent("start", "");
    const auto began = Clock::now();
    UploadOutcome outcome = uploader.start().get();
    // Twice the limit, 800 ms, leaves room for a slow machine while still showing that the upload
    // was cut off.
    EXPECT_LT(Clock::now() - began, 2 * kShortLimit);
    EXPECT_EQ(outcome.status, Status::kTransferFailed);
}

// The silent peer never answers, so no byte arrives at all; the trickling one sends a full head
// and then the body in small amounts, so data keeps coming and an idle timeout would not end the
// transfer.
INSTANTIATE_TEST_SUITE_P(
    Peers, TallyUploadStall,
    testing::Values(
        StallRow{{"silent"}, ServerScript().readRequest().holdOpen()},
        StallRow{
            {"trickling"},
            ServerScript().readRequest().send(headOf(httpOk(kLongBody))).trickle(kLongBody, 20)}),
    RowName());

TEST(TallyLogThread, UploadsStillQueuedAtTheEndShareOneLimit) {
    LogCapture capture;
    ScriptedServer server({ServerScript().readRequest().holdOpen()});
    Clock::time_point leaving;
    {
        CTallyLogThread uploader(settingsFor(server.url("/mobile/event")), &fixedClock);
        uploader.setUploadLimitForTesting(kShortLimit);
        // None of the four is ever answered: one run holds the lock and the other three are still
        // queued when the scope ends.
        for (int i = 0; i < 4; ++i) {
            uploader.setCurrentEvent("progress", std::to_string(i));
            uploader.start();
        }
        // Taken as the last step in the scope, so the time measured below is the destructor's
        // alone.
        leaving = Clock::now();
    }
    // With a full limit each, the four could take 4 * 400 = 1600 ms. With one shared deadline the
    // destructor should be done after about 400 ms, and the check allows 800.
    EXPECT_LT(Clock::now() - leaving, 2 * kShortLimit);
}

}  // namespace
