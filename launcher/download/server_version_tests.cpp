#include "launcher/download/server_version.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scripted_server.h"

namespace {

const char kConfig[] = "<s3config><filever><version id=\"20250714\"/></filever></s3config>";

// The retry pauses pass on a clock of the test's own, at once; like the real
// pause, one that starts after an abort ends at once.
class VersionFetch : public ::testing::Test {
  protected:
    VersionFetch() {
        http.setRetrySleepForTesting([this](uint32_t ms) {
            if (http.abortRequested()) {
                return;
            }
            pauses.push_back(ms);
            nowMs += ms;
        });
    }

    bool fetch(const std::string& host) {
        return fetchServerVersionForTesting(http, host, engine, versionUrlBase,
                                            [this] { return nowMs; });
    }

    VHttp http;
    UpdateThread engine;
    std::string versionUrlBase;
    uint64_t nowMs = 1000;
    std::vector<uint32_t> pauses;
};

TEST_F(VersionFetch, AServerThatStaysAwayIsGivenUpWithinTheWait) {
    const std::string refused = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    EXPECT_FALSE(fetch(refused));
    EXPECT_TRUE(versionUrlBase.empty());
    ASSERT_FALSE(pauses.empty());
    uint64_t waited = 0;
    for (const uint32_t pause : pauses) {
        waited += pause;
    }
    EXPECT_LE(waited, kServerVersionWaitMs);
    // Far fewer than the 999 attempts a request may make.
    EXPECT_LT(pauses.size(), 20u);

    // The cut-off leaves the client usable for the next fetch.
    ScriptedServer server({ServerScript::reply(httpOk(kConfig))});
    EXPECT_TRUE(fetch(server.hostPort()));
    EXPECT_EQ(versionUrlBase, server.hostPort() + "/vela/velafullclientorbis/20250714");
}

TEST_F(VersionFetch, AServerThatComesBackInTimeIsHeard) {
    ScriptedServer server({ServerScript().readRequest(), ServerScript().readRequest(),
                           ServerScript::reply(httpOk(kConfig))});
    EXPECT_TRUE(fetch(server.hostPort()));
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(versionUrlBase, server.hostPort() + "/vela/velafullclientorbis/20250714");
}

}  // namespace
