/*
 * Checks that a name has one holder at a time, and where the lock lives. The fixture points
 * XDG_RUNTIME_DIR at a temporary folder, while the last test unsets it to reach the folder in /tmp
 * and puts the earlier value back afterwards.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

class SingleInstance : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    TempDir runtime_;
};

TEST_F(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    auto first = platform::acquireSingleInstance("VELA_TEST_INSTANCE");
    ASSERT_TRUE(first);
    EXPECT_FALSE(platform::acquireSingleInstance("VELA_TEST_INSTANCE"));
    // Another name is free even while the first is held; this lock is a temporary and goes at the
    // end of the statement.
    EXPECT_TRUE(platform::acquireSingleInstance("VELA_TEST_OTHER"));
    first.reset();
    EXPECT_TRUE(platform::acquireSingleInstance("VELA_TEST_INSTANCE"));
}

// Without a runtime folder the lock lives in a folder of the user's own in
// /tmp, and only while nobody else can write there.
TEST(SingleInstanceWithoutRuntimeFolder, UsesAPrivateFolderAndRefusesAnOpenOne) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because the pointer from getenv need not stay valid once the variable is unset.
    const std::string saved = runtime ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = "/tmp/vela-" + std::to_string(::getuid());

    auto held = platform::acquireSingleInstance("VELA_TEST_PRIVATE");
    EXPECT_TRUE(held);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a folder would fail the directory check.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Let go first, so that the refusal below comes from the folder's mode and not from a held
    // name.
    held.reset();

    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_FALSE(platform::acquireSingleInstance("VELA_TEST_PRIVATE"));
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    if (!saved.empty()) {
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
}

}  // namespace
