/*
 * Checks how settings are read from a real INI file in a temporary folder, and how the environment
 * overrides them. Each test writes the lines it needs, loads them by explicit path and compares
 * single fields. The expectations on file values hold only while no VELA_ variable for those keys
 * is set in the test process, because such a variable would win.
 */
#include "base/deployment_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace {

TEST(DeploymentSettings, ReadsTheSectionAndResolvesARelativeKeyPath) {
    TempDir dir;
    std::string ini = dir.write("settings.ini",
                                "[deployment]\n"
                                "content_server_host = 127.0.0.1:8080\n"
                                "publisher_key = keys/publisher.pem\n"
                                "ca_file = keys/ca.pem\n"
                                "proxy = http://u:p@proxy.lan:3128\n"
                                "analytics_secret = s3cret\n");
    DeploymentSettings settings = loadDeploymentSettings(ini);
    EXPECT_EQ(settings.contentServerHost, "127.0.0.1:8080");
    // The key path is joined to the folder of the INI file, not to the working directory of the
    // test.
    EXPECT_EQ(settings.publisherKey, dir.path() + "/keys/publisher.pem");
    EXPECT_EQ(settings.caFile, dir.path() + "/keys/ca.pem");
    EXPECT_EQ(settings.proxy, "http://u:p@proxy.lan:3128");
    EXPECT_EQ(settings.analyticsSecret, "s3cret");
    EXPECT_EQ(settings.newsPageUrl, "");
    EXPECT_EQ(settings.parallelFetches, DeploymentSettings::kDefaultParallelFetches);
}

TEST(DeploymentSettings, ParallelFetchesOutsideTheirRangeGiveTheDefault) {
    // 65 is one above kMaxParallelFetches and 0 one below the minimum, so both bounds are probed
    // from outside. The 6 is kDefaultParallelFetches written out, so a new default must be entered
    // here too.
    const std::pair<const char*, uint32_t> cases[] = {
        {"1", 1}, {"12", 12}, {"0", 6}, {"65", 6}, {"-3", 6}, {"four", 6}, {"", 6},
    };
    TempDir dir;
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        std::string ini = dir.write(
            "settings.ini", std::string("[deployment]\nparallel_fetches = ") + value + "\n");
        EXPECT_EQ(loadDeploymentSettings(ini).parallelFetches, expected);
    }
}

TEST(DeploymentSettings, OnlyVerifyFilesOneReadsEveryFile) {
    // The row "11" shows that the whole value is compared, not just its first character.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"0", false}, {"", false}, {"yes", false}, {"11", false},
    };
    TempDir dir;
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        std::string ini =
            dir.write("settings.ini", std::string("[deployment]\nverify_files = ") + value + "\n");
        EXPECT_EQ(loadDeploymentSettings(ini).verifyFiles, expected);
    }
}

TEST(DeploymentSettings, EnvironmentOverridesTheFileAndAbsoluteKeysStay) {
    TempDir dir;
    std::string ini = dir.write("settings.ini", "[deployment]\ncontent_server_host = a\n");
    setenv("VELA_CONTENT_SERVER_HOST", "b:81", 1);
    // The file has no publisher_key, so this value comes from the environment alone. Its leading
    // slash keeps the INI folder from being put in front.
    setenv("VELA_PUBLISHER_KEY", "/etc/key.pem", 1);
    DeploymentSettings settings = loadDeploymentSettings(ini);
    // The settings hold their own strings, so the variables can go before the checks. Left set,
    // they would override the files of later tests in the same process.
    unsetenv("VELA_CONTENT_SERVER_HOST");
    unsetenv("VELA_PUBLISHER_KEY");
    EXPECT_EQ(settings.contentServerHost, "b:81");
    EXPECT_EQ(settings.publisherKey, "/etc/key.pem");
}

TEST(DeploymentSettings, MissingFileGivesEmptyValues) {
    TempDir dir;
    DeploymentSettings settings = loadDeploymentSettings(dir.file("absent.ini"));
    EXPECT_EQ(settings.contentServerHost, "");
    EXPECT_EQ(settings.publisherKey, "");
}

}  // namespace
