/*
 * Checks the path helpers, the string ones on literals and the others on real files below a
 * temporary directory. Each test that touches the disk makes its own TempDir, so none depends on
 * what another left behind.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Paths, FileNamePartTable) {
    EXPECT_EQ(fileNamePart("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(fileNamePart("dir\\"), "");
    EXPECT_EQ(fileNamePart("name"), "name");
    EXPECT_EQ(fileNamePart("C:\\game/plugins/plugin.dll"), "plugin.dll");
}

TEST(Paths, NormalizeSeparatorsCollapsesDoubles) {
    std::string forward = "a\\\\b//c";
    normalizeSeparators(forward, true);
    EXPECT_EQ(forward, "a/b/c");
    // After conversion the text holds a run of two and a run of three backslashes; both must end
    // as one.
    std::string backward = "a//b\\\\\\c/";
    normalizeSeparators(backward, false);
    EXPECT_EQ(backward, "a\\b\\c\\");
}

TEST(Paths, MakeDirsCreatesEveryLevelWithEitherSeparator) {
    TempDir dir;
    // The trailing separator adds no level: after "c" the walk's start equals the path's length
    // and the loop ends.
    EXPECT_TRUE(makeDirs(dir.path() + "/a\\b/c/"));
    EXPECT_TRUE(platform::isDirectory(dir.path() + "/a/b/c"));
    EXPECT_TRUE(makeDirs(dir.path() + "/a/b"));  // existing tree: nothing to do
}

TEST(Paths, MakeParentDirsLeavesTheFileName) {
    TempDir dir;
    EXPECT_TRUE(makeParentDirs(dir.path() + "\\log/update.log"));
    EXPECT_TRUE(platform::isDirectory(dir.path() + "/log"));
    EXPECT_FALSE(fileExists(dir.path() + "/log/update.log"));
    EXPECT_FALSE(platform::isDirectory(dir.path() + "/log/update.log"));
}

TEST(Paths, MakeDirsThroughAFileFailsWithOneLogLine) {
    TempDir dir;
    std::string blocker = dir.write("file", "x");
    LogCapture capture;
    // The walk stops at the file, before it reaches "sub". The log line still names the whole
    // requested path, not the prefix that failed.
    EXPECT_FALSE(makeDirs(blocker + "/sub/deeper"));
    EXPECT_EQ(capture.texts(),
              std::vector<std::string>{"Create directory error: " + blocker + "/sub/deeper"});
}

TEST(Paths, FileSizeAndExistence) {
    TempDir dir;
    std::string file = dir.write("five", "12345");
    EXPECT_TRUE(fileExists(file));
    EXPECT_EQ(fileSize(file), 5u);
    EXPECT_FALSE(fileExists(dir.file("missing")));
    EXPECT_EQ(fileSize(dir.file("missing")), 0xFFFFFFFFu);
}

TEST(Paths, ProgramFolderEndsWithASeparatorAndHoldsThisProgram) {
    std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // This ties the test to the name of its own executable; renaming that target means changing it
    // here.
    EXPECT_TRUE(fileExists(folder + "base_tests"));
}

}  // namespace
