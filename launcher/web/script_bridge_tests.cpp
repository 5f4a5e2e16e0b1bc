/*
 * Drives the bridge with a host that only records, so no client starts and no window closes. Tests
 * call invoke() with an id and call bits as the page view would, then compare the recorded
 * effects, the returned value and the captured log. Launcher's command lines are checked by a
 * table, the other members by single tests.
 */
#include "launcher/web/script_bridge.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"

namespace {

// Keeps each call's data in order, so a test can check both what happened and that nothing else
// did.
class RecordingHost : public ScriptBridgeHost {
  public:
    void startClient(const std::string& commandLine) override { started.push_back(commandLine); }
    void closeLauncher() override { ++closes; }
    void showMessage(const std::string& caption, const std::string& text) override {
        messages.push_back(caption + ": " + text);
    }
    void openUrl(const std::string& url) override { opened.push_back(url); }

    std::vector<std::string> started;
    std::vector<std::string> messages;
    std::vector<std::string> opened;
    int closes = 0;
};

// Both bits together, the usual form of a script call.
constexpr uint32_t kCall = kCallAsMethod | kReadAsProperty;

TEST(ScriptBridge, NamesLookUpTheirIdsCaseSensitively) {
    const std::vector<std::string>& names = scriptMemberNames();
    ASSERT_EQ(names.size(), 10u);
    // Ties each name to its place in the list: index 0 must give id 1, index 9 id 10.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(scriptMemberId(names[i]), static_cast<int32_t>(i) + 1) << names[i];
    }
    EXPECT_EQ(scriptMemberId("Launcher"), kLauncher);
    EXPECT_EQ(scriptMemberId("openURL"), kOpenUrl);
    // Near misses: wrong case, an empty name and a trailing blank, none of which may match.
    for (const char* unknown : {"launcher", "OpenURL", "appLogin", "cb_close", "", "Launcher "}) {
        EXPECT_EQ(scriptMemberId(unknown), kUnknownMember) << unknown;
    }
}

TEST(ScriptBridge, EveryMemberReadsAsTrueAndUnknownIdsDoNothing) {
    RecordingHost host;
    CImpIDispatch bridge(host, 0);
    for (int32_t id = kIsOurCustomBrowser; id <= kAppLogin; ++id) {
        // With the property bit alone even Launcher and openURL give true and reach no host
        // method, as the checks at the end confirm.
        EXPECT_EQ(bridge.invoke(id, kReadAsProperty, {}), std::optional<bool>(true)) << id;
    }
    // -1 and 11 lie just outside the valid ids or further, and give nothing even though the
    // property bit is set.
    EXPECT_EQ(bridge.invoke(kUnknownMember, kCall, {"x"}), std::nullopt);
    EXPECT_EQ(bridge.invoke(11, kCall, {"x"}), std::nullopt);
    // CB_IsOurCustomBrowser gives true without the property bit as well; CB_Close, called the same
    // way, gives nothing.
    EXPECT_EQ(bridge.invoke(kIsOurCustomBrowser, kCallAsMethod, {}), std::optional<bool>(true));
    EXPECT_EQ(bridge.invoke(kClose, kCallAsMethod, {}), std::nullopt);
    EXPECT_TRUE(host.started.empty() && host.opened.empty() && host.messages.empty());
    EXPECT_EQ(host.closes, 0);
}

// One Launcher call: the edition's pid and the script's arguments, then the command lines and
// messages the host should have received.
struct LauncherCase : NamedRow {
    int32_t pid;
    std::vector<std::string> arguments;
    std::vector<std::string> started;
    std::vector<std::string> messages;
};

class ScriptBridgeLauncher : public ::testing::TestWithParam<LauncherCase> {};

TEST_P(ScriptBridgeLauncher, StartsTheClientByArgumentCountThenCloses) {
    const LauncherCase& c = GetParam();
    RecordingHost host;
    LogCapture log;
    // Each row needs its own bridge, because a bridge acts on its first Launcher call only.
    CImpIDispatch(host, c.pid).invoke(kLauncher, kCall, c.arguments);
    EXPECT_EQ(host.started, c.started);
    EXPECT_EQ(host.messages, c.messages);
    // Holds for the error rows too: a wrong argument count also closes the launcher.
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(log.count("APP cArgs: " + std::to_string(c.arguments.size())), 1);
    // started[0] is read only for one-argument rows, as started is empty in the error rows. Three
    // arguments start a client but log no dtParam line.
    EXPECT_EQ(log.count("dtParam:" + (c.arguments.size() == 1 ? c.started[0] : "")),
              c.arguments.size() == 1 ? 1 : 0);
}

// One argument follows the pid unchanged, quotes and commas included; three are placed around it
// as ID, Key and source. Counts of 0, 2 and 4 start nothing and give the message, recorded as
// caption, colon and text.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptBridgeLauncher,
    ::testing::Values(
        LauncherCase{"OneArgumentPidZero", 0, {"abc"}, {"app\\VelaClient.exe pid=0,abc"}, {}},
        LauncherCase{
            "OneArgumentOtherPid", 7, {"a b,\"c\""}, {"app\\VelaClient.exe pid=7,a b,\"c\""}, {}},
        LauncherCase{"ThreeArgumentsPidZero",
                     0,
                     {"u1", "k1", "web"},
                     {"app\\VelaClient.exe ID=u1,Key=k1,pid=0,source=web"},
                     {}},
        LauncherCase{"ThreeArgumentsOtherPid",
                     -3,
                     {"u1", "k1", "web"},
                     {"app\\VelaClient.exe ID=u1,Key=k1,pid=-3,source=web"},
                     {}},
        LauncherCase{"NoArgument", 0, {}, {}, {"错误: 参数错误"}},
        LauncherCase{"TwoArguments", 0, {"a", "b"}, {}, {"错误: 参数错误"}},
        LauncherCase{"FourArguments", 0, {"a", "b", "c", "d"}, {}, {"错误: 参数错误"}}),
    RowName());

// The client gets the login as the page wrote it; the log, which any local
// process can read from the log server, gets it without its secrets.
TEST(ScriptBridge, LauncherLogsTheCommandLineWithItsSecretsMasked) {
    RecordingHost host;
    LogCapture log;
    CImpIDispatch(host, 0).invoke(kLauncher, kCall, {"uid=7,token=abc,sign=d1e2,zone=3"});
    // The host must get the token and sign unmasked, or the client could not use the login.
    EXPECT_EQ(host.started, std::vector<std::string>{
                                "app\\VelaClient.exe pid=0,uid=7,token=abc,sign=d1e2,zone=3"});
    EXPECT_EQ(log.count("dtParam:app\\VelaClient.exe pid=0,uid=7,token=***,sign=***,zone=3"), 1);
    // Goes through every captured line, so the token may not slip out by another log call either.
    for (const std::string& line : log.texts()) {
        EXPECT_EQ(line.find("abc"), std::string::npos) << line;
    }
}

TEST(ScriptBridge, ASecondLauncherCallWhileTheLauncherClosesDoesNothing) {
    RecordingHost host;
    CImpIDispatch bridge(host, 0);
    bridge.invoke(kLauncher, kCall, {"first"});
    bridge.invoke(kLauncher, kCall, {"second"});
    // The three-argument form is blocked by the same flag as the one-argument form.
    bridge.invoke(kLauncher, kCall, {"u1", "k1", "web"});
    EXPECT_EQ(host.started, std::vector<std::string>{"app\\VelaClient.exe pid=0,first"});
    // Later calls return before closeLauncher, so the window is destroyed once.
    EXPECT_EQ(host.closes, 1);
}

TEST(ScriptBridge, TheProbesAreTheSevenMembersWithoutEffect) {
    EXPECT_EQ(scriptProbeNames(),
              (std::vector<std::string>{"CB_IsOurCustomBrowser", "CB_Close", "CB_CustomFunction",
                                        "CB_CustomFunctionWithParams", "CB_CustomFunctionAdd",
                                        "CB_ShowModalDialog", "CB_ShowModelessDialog"}));
}

TEST(ScriptBridge, LauncherAndOpenUrlReadAsPropertiesOnlyLogAFailure) {
    RecordingHost host;
    LogCapture log;
    CImpIDispatch bridge(host, 0);
    // An argument is passed on purpose: without the method bit it must be ignored.
    bridge.invoke(kLauncher, kReadAsProperty, {"abc"});
    bridge.invoke(kOpenUrl, kReadAsProperty, {"https://example.com/"});
    EXPECT_EQ(log.count("APP cArgs: fail"), 1);
    EXPECT_EQ(log.count("DISPID_OPENURL cArgs: fail"), 1);
    EXPECT_TRUE(host.started.empty() && host.opened.empty());
    EXPECT_EQ(host.closes, 0);
}

TEST(ScriptBridge, OpenUrlTakesExactlyOneArgument) {
    RecordingHost host;
    LogCapture log;
    CImpIDispatch bridge(host, 0);
    // Two arguments are logged with their count but open nothing, so only the second call's
    // address is recorded.
    bridge.invoke(kOpenUrl, kCall, {"https://example.com/a", "b"});
    bridge.invoke(kOpenUrl, kCall, {"https://example.com/"});
    EXPECT_EQ(host.opened, std::vector<std::string>{"https://example.com/"});
    EXPECT_EQ(log.count("DISPID_OPENURL cArgs: 2"), 1);
    EXPECT_EQ(log.count("DISPID_OPENURL cArgs: 1"), 1);
    EXPECT_EQ(host.closes, 0);
}

TEST(ScriptBridge, AppLoginKeepsAWellFormedRecordOnly) {
    RecordingHost host;
    LogCapture log;
    CImpIDispatch bridge(host, 0);
    // is_adult is a number here, not a string, and so is expected to read as empty below.
    bridge.invoke(kAppLogin, kCall,
                  {"{\"uid\":\"u1\",\"server_id\":\"7\",\"back_url\":\"b\","
                   "\"is_adult\":1}"});
    ASSERT_TRUE(bridge.appLogin());
    EXPECT_EQ(bridge.appLogin()->uid, "u1");
    EXPECT_EQ(bridge.appLogin()->serverId, "7");
    EXPECT_EQ(bridge.appLogin()->backUrl, "b");
    EXPECT_EQ(bridge.appLogin()->isAdult, "");
    // The first text is broken JSON; the other two are valid JSON but not objects. None may
    // replace the record already held.
    for (const char* malformed : {"{\"uid\":", "[1]", "\"text\""}) {
        bridge.invoke(kAppLogin, kCall, {malformed});
    }
    bridge.invoke(kAppLogin, kCall, {});
    EXPECT_EQ(bridge.appLogin()->uid, "u1");
    // Four calls had one argument, the good record and the three malformed ones; the count is
    // logged before the text is parsed.
    EXPECT_EQ(log.count("DISPID_APPLOGIN cArgs: 1"), 4);
    EXPECT_EQ(log.count("DISPID_APPLOGIN cArgs: 0"), 1);
    EXPECT_TRUE(host.started.empty() && host.opened.empty() && host.messages.empty());
}

}  // namespace
