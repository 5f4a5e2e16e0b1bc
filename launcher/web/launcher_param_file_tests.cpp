/*
 * Covers the parser with a table of texts and their expected maps, then the file reader with a
 * real Param.ini in a temporary folder. The reader's tests also capture the log, because what is
 * logged may differ from what is returned.
 */
#include "launcher/web/launcher_param_file.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"
#include "tests/support/temp_dir.h"

namespace {

struct ParamCase : NamedRow {
    std::string text;
    std::map<std::string, std::string> expected;
};

class LauncherParams : public ::testing::TestWithParam<ParamCase> {};

TEST_P(LauncherParams, SplitAtCommaThenAmpersandWithoutTrimming) {
    EXPECT_EQ(parseLauncherParams(GetParam().text), GetParam().expected);
}

// "plain,k&v,," splits into four entries, of which only "k&v" has a second part, so one pair
// remains. A lone "&" does have two parts, both empty, and so gives an empty key with an empty
// value.
INSTANTIATE_TEST_SUITE_P(
    Rows, LauncherParams,
    ::testing::Values(
        ParamCase{"Empty", "", {}},
        ParamCase{"OneEntry", "LauncherUrl&http://a/", {{"LauncherUrl", "http://a/"}}},
        ParamCase{"LaterEntryWins",
                  "LauncherUrl&address1,LauncherUrl&address2",
                  {{"LauncherUrl", "address2"}}},
        ParamCase{"LineBreakKept", "LauncherUrl&http://a/\r\n", {{"LauncherUrl", "http://a/\r\n"}}},
        ParamCase{"BlanksKept", " LauncherUrl & x ", {{" LauncherUrl ", " x "}}},
        ParamCase{"ThirdPartDropped", "a&b&c", {{"a", "b"}}},
        ParamCase{"EntryWithoutAmpersandIgnored", "plain,k&v,,", {{"k", "v"}}},
        ParamCase{"EmptyKeyAndValue", "&", {{"", ""}}}),
    RowName());

TEST(LauncherParamFile, GivesTheLauncherUrlAndLogsTheText) {
    TempDir dir;
    LogCapture log;
    dir.write("Param.ini", "x&1,LauncherUrl&http://127.0.0.1/p\n");
    // The line break at the file's end belongs to the last value, so it comes back with the
    // address.
    EXPECT_EQ(launcherUrlFromParamFile(dir.path()), "http://127.0.0.1/p\n");
    EXPECT_EQ(log.count("strParam:x&1,LauncherUrl&http://127.0.0.1/p\n"), 1);
}

TEST(LauncherParamFile, LogsTheTextWithoutTheSecretsOfItsAddress) {
    TempDir dir;
    LogCapture log;
    dir.write("Param.ini", "LauncherUrl&https://127.0.0.1/p?uid=7;token=abc");
    EXPECT_EQ(launcherUrlFromParamFile(dir.path()), "https://127.0.0.1/p?uid=7;token=abc");
    // The token is masked in the log and uid is not, while the returned address above keeps both.
    EXPECT_EQ(log.count("strParam:LauncherUrl&https://127.0.0.1/p?uid=7;token=***"), 1);
}

TEST(LauncherParamFile, MissingFileOrKeyGivesNothing) {
    TempDir dir;
    LogCapture log;
    EXPECT_EQ(launcherUrlFromParamFile(dir.path()), "");
    // Checked before the second file is written, because opening that one logs its text.
    EXPECT_TRUE(log.texts().empty());
    dir.write("Param.ini", "OtherUrl&x");
    EXPECT_EQ(launcherUrlFromParamFile(dir.path()), "");
}

}  // namespace
