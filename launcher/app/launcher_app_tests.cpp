#include "launcher/app/launcher_app.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "launcher/testing/fake_skin_desktop.h"
#include "net/log_service.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace {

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
            notices += box.caption + ": " + box.text == kNotice;
        }
        EXPECT_EQ(notices, row.notices) << row.name;
    }
}

}  // namespace
