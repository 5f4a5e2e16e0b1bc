#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "platform/win32/command_line_quoting.h"
#include "platform/win32/wide_text.h"
#include "tests/support/temp_dir.h"

namespace {

// A folder name in the system's code page, or empty when the code page cannot
// hold it (then the test is skipped: on a Chinese system it always can).
std::string inCodePage(const std::wstring& wide) {
    BOOL lost = FALSE;
    char bytes[256];
    const int length =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(),
                              static_cast<int>(wide.size()), bytes, sizeof bytes, nullptr, &lost);
    return length > 0 && !lost ? std::string(bytes, static_cast<size_t>(length)) : std::string();
}

TEST(CommandLineQuoting, SplittingGivesBackTheArguments) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"plain", {"C:\\game\\VelaClient.exe", "pid=0,", "user"}},
        {"blanks", {"C:\\Program Files\\game\\VelaClient.exe", "two words", "\t"}},
        {"quotes", {"a.exe", "say \"hi\"", "\"", "ID=1,Key=\"k\""}},
        {"backslashes", {"a.exe", "C:\\dir\\", "a\\\\b", "tail\\\"quote", "\\\\"}},
        {"empty", {"a.exe", "", "x"}},
    };
    for (const auto& c : cases) {
        const std::string line = platform::win32::joinCommandLine(c.arguments);
        EXPECT_EQ(platform::splitCommandLine(line), c.arguments) << c.name << ": " << line;
    }
}

TEST(Win32Files, ChineseAndBlankFolderNamesWork) {
    const std::string chinese = inCodePage(L"\u5c9a\u70ec \u6e38\u620f");
    if (chinese.empty()) {
        GTEST_SKIP() << "the code page has no Chinese characters";
    }
    TempDir dir;
    const std::string folder = dir.path() + "/" + chinese + "/";
    ASSERT_TRUE(platform::createDirectory(folder));
    EXPECT_TRUE(platform::isDirectory(folder));
    FILE* file = std::fopen(platform::nativePath(folder + "Data.PAK").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("bytes", file);
    std::fclose(file);
    EXPECT_EQ(platform::fileSizeOf(folder + "Data.PAK"), 5u);
    EXPECT_EQ(platform::findInFolderNoCase(folder, "data.pak"), folder + "data.pak");
    EXPECT_FALSE(platform::findInFolderNoCase(folder, "missing.pak"));
}

TEST(Win32Files, ExecutablePathNamesThisProgram) {
    const std::string path = platform::executablePath();
    EXPECT_NE(path.find("platform_win32_tests"), std::string::npos) << path;
    EXPECT_TRUE(platform::fileSizeOf(path));
}

TEST(Win32Process, RunAndWaitGivesTheExitStatus) {
    const platform::ProcessOutcome outcome = platform::runAndWait({"cmd.exe", "/c", "exit 7"});
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 7);
}

TEST(Win32Process, AMissingProgramIsNotStarted) {
    TempDir dir;
    const platform::ProcessOutcome outcome = platform::runAndWait({dir.file("none.exe")});
    EXPECT_FALSE(outcome.started);
    EXPECT_NE(outcome.startError, 0);
    EXPECT_FALSE(platform::startDetached({dir.file("none.exe")}, platform::StartMode::kHidden));
}

TEST(Win32Locks, FileLockOwnersAndNamedMutexesExcludeEachOther) {
    TempDir dir;
    platform::FileLock first, second;
    ASSERT_TRUE(first.open(dir.file("s3ver.dat.lock")));
    ASSERT_TRUE(second.open(dir.file("s3ver.dat.lock")));
    ASSERT_TRUE(first.tryLock());
    EXPECT_FALSE(second.tryLock());
    first.close();
    EXPECT_TRUE(second.tryLock());

    auto held = platform::acquireSingleInstance("VELA_WIN32_TEST_INSTANCE");
    ASSERT_TRUE(held);
    EXPECT_FALSE(platform::acquireSingleInstance("VELA_WIN32_TEST_INSTANCE"));
    held.reset();
    EXPECT_TRUE(platform::acquireSingleInstance("VELA_WIN32_TEST_INSTANCE"));
}

}  // namespace
