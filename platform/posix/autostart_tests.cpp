/*
 * Tests the quoting of program paths for a desktop entry's Exec line, then the whole cycle of
 * writing and removing the entry. The Autostart tests work in temporary folders, passed in
 * directly or through XDG_CONFIG_HOME.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/autostart.h"
#include "platform/posix/desktop_entry.h"
#include "tests/support/named_rows.h"
#include "tests/support/temp_dir.h"

namespace {

struct ExecRow : NamedRow {
    const char* program;
    const char* exec;
};

class DesktopExecValue : public ::testing::TestWithParam<ExecRow> {};

// In the Backslash row the path /a\b holds one backslash: quoting makes it two, and the file's own
// escaping makes it four. A percent sign is doubled instead, so it is not read as a field code.
TEST_P(DesktopExecValue, QuotesThePathAsOneArgument) {
    EXPECT_EQ(platform::desktopExecValue(GetParam().program), GetParam().exec);
}

// Inside quotes '"', '`', '$' and '\' take a backslash; the file's own
// escapes then double every backslash, so one backslash in a path is four.
INSTANTIATE_TEST_SUITE_P(
    Rows, DesktopExecValue,
    ::testing::Values(
        ExecRow{"Plain", "/opt/vela/VelaLauncher.exe", "\"/opt/vela/VelaLauncher.exe\""},
        ExecRow{"Blank", "/home/a b/VelaLauncher.exe", "\"/home/a b/VelaLauncher.exe\""},
        ExecRow{"Chinese", "/home/岚烬/VelaLauncher.exe", "\"/home/岚烬/VelaLauncher.exe\""},
        ExecRow{"DoubleQuote", "/x\"y", "\"/x\\\\\"y\""},
        ExecRow{"DollarAndBacktick", "/$HOME/`id`", "\"/\\\\$HOME/\\\\`id\\\\`\""},
        ExecRow{"Backslash", "/a\\b", "\"/a\\\\\\\\b\""},
        ExecRow{"PercentIsNoFieldCode", "/100%/x", "\"/100%%/x\""},
        ExecRow{"SingleQuoteAndSemicolon", "/it's;rm", "\"/it's;rm\""},
        ExecRow{"Newline", "/a\nb", "\"/a\\nb\""}),
    RowName());

// An empty path is refused, and so is text that is not valid UTF-8: 0xff never occurs in UTF-8,
// and e5 b2 is a three-byte character missing its last byte.
TEST(DesktopExecValue, RefusesWhatTheFormatCannotHold) {
    EXPECT_FALSE(platform::desktopExecValue(""));
    EXPECT_FALSE(platform::desktopExecValue("/bad\xff/VelaLauncher.exe"));
    EXPECT_FALSE(platform::desktopExecValue("/cut\xe5\xb2"));
}

TEST(Autostart, WritesTheEntryAndRemovesIt) {
    TempDir config;
    std::unique_ptr<platform::Autostart> autostart =
        platform::openAutostart("VelaInstaller", config.path());
    const std::string entry = config.file("autostart/VelaInstaller.desktop");

    ASSERT_TRUE(autostart->enable("Orbis岚烬下载器", "/opt/a b/VelaLauncher.exe"));
    EXPECT_EQ(TempDir::read(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Orbis岚烬下载器\n"
              "Exec=\"/opt/a b/VelaLauncher.exe\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // Written again in place, not appended.
    ASSERT_TRUE(autostart->enable("Orbis岚烬下载器", "/opt/VelaLauncher.exe"));
    EXPECT_NE(TempDir::read(entry).find("Exec=\"/opt/VelaLauncher.exe\"\n"), std::string::npos);

    EXPECT_TRUE(autostart->disable());
    EXPECT_FALSE(std::filesystem::exists(entry));
    // The file is already gone here, so this checks that disabling twice still succeeds.
    EXPECT_TRUE(autostart->disable());
}

TEST(Autostart, FailsWhenItsFolderCannotBeMade) {
    TempDir config;
    // A plain file takes the folder's name, so the folder cannot be created and enable() has to
    // report failure.
    config.write("autostart", "a file where the folder belongs");
    EXPECT_FALSE(platform::openAutostart("VelaInstaller", config.path())
                     ->enable("Orbis岚烬下载器", "/opt/VelaLauncher.exe"));
}

TEST(Autostart, FollowsXdgConfigHome) {
    TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // No configuration root is passed, so the folder has to come from the environment variable set
    // above.
    ASSERT_TRUE(platform::openAutostart("VelaInstaller")->enable("t", "/opt/VelaLauncher.exe"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(std::filesystem::exists(config.file("autostart/VelaInstaller.desktop")));
}

}  // namespace
