/*
 * Runs the whole launcher start against a fake desktop and scripted local servers, with temporary
 * folders as program and user folders. One test counts the notice about the publisher key; the
 * other checks that the instance lock is free while usage events are still being sent. Both point
 * XDG_RUNTIME_DIR at the temporary home during the run and stop logging afterwards, since
 * runLauncher starts it each time.
 */
#include "launcher/app/launcher_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "launcher/app/channel_base.h"
#include "launcher/testing/fake_skin_desktop.h"
#include "launcher/testing/memory_settings.h"
#include "net/log_service.h"
#include "platform/single_instance.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace {

// Caption and text joined by ": ", the form in which the test compares the recorded message boxes.
constexpr char kNotice[] = "提示: 未配置发布者公钥，无法启动游戏，请联系客服";
const char kConfig[] = "<s3config><filever><version id=\"7\"/></filever></s3config>";

struct TrustRow {
    const char* name;
    std::string settings;
    int notices;
};

TEST(LauncherStart, SaysAtOnceThatWithoutAPublisherKeyNoGameStarts) {
    const TrustRow rows[] = {
        {"no key", "", 1},
        {"a key", "publisher_key = publisher.pub.pem\n", 0},
    };
    for (const TrustRow& row : rows) {
        ScriptedServer server{{ServerScript::reply(httpOk(kConfig))}};
        TempDir program;
        TempDir home;
        ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        program.write("settings.ini", "[deployment]\ncontent_server_host = " + server.hostPort() +
                                          "\n" + row.settings);
        FakeSkinDesktop desktop;

        runLauncher(desktop, program.path() + "/", "", home.path());
        stopLoggingForTesting();
        ::unsetenv("XDG_RUNTIME_DIR");

        int notices = 0;
        for (const auto& box : desktop.messageBoxes) {
            // The comparison binds before +=, so each matching box adds 1 and other boxes add 0.
            notices += box.caption + ": " + box.text == kNotice;
        }
        EXPECT_EQ(notices, row.notices) << row.name;
    }
}

// The usage events of a closing window may take seconds to go out; a start
// in that time must find the way clear.
TEST(LauncherStart, TheClosedWindowLetsANewStartInWhileEventsStillGoOut) {
    ScriptedServer content{{ServerScript::reply(httpOk(kConfig))}};
    // Reads the request but never replies, which keeps the upload pending. Held by pointer so that
    // the test can end it at a chosen moment.
    auto events = std::make_unique<ScriptedServer>(
        std::vector<ServerScript>{ServerScript().readRequest().holdOpen()});
    TempDir program;
    TempDir home;
    ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    program.write("settings.ini", "[deployment]\ncontent_server_host = " + content.hostPort() +
                                      "\npublisher_key = publisher.pub.pem\n"
                                      "analytics_endpoint = " +
                                      events->url("/mobile/event") +
                                      "\nanalytics_app_key = 0123456789ABCDEF0123456789ABCDEF"
                                      "\nanalytics_secret = FEDCBA9876543210FEDCBA9876543210\n");
    MemorySettings unused;
    // The instance name does not depend on the deployment, so a throwaway profile with default
    // settings gives the same name as the one under test.
    const std::string instanceName = CVelaOrbis(DeploymentSettings(), unused).instanceName;
    FakeSkinDesktop desktop;
    std::atomic<bool> ended{false};
    std::thread launcher([&] {
        runLauncher(desktop, program.path() + "/", "", home.path());
        ended = true;
    });
    // A connection here shows that an event is on its way, so from now on the launcher is held up
    // by the upload.
    ASSERT_TRUE(events->waitForConnections(1, 5000));

    bool startedWhileSending = false;
    while (!ended && !startedWhileSending) {
        // The lock is a temporary, released again at the end of the statement, so an attempt does
        // not keep it. Checking ended after the lock is taken rules out a lock that was free
        // merely because the whole run was over.
        startedWhileSending = platform::acquireSingleInstance(instanceName) != nullptr && !ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Taken away before the join, so that the launcher does not go on waiting for a reply that
    // will not come.
    events.reset();
    launcher.join();
    stopLoggingForTesting();
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(startedWhileSending);
}

}  // namespace
