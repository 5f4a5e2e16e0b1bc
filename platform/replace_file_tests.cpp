/*
 * Checks on real files with set modes that a replacement brings its content while the target's
 * permissions stay.
 */
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace {

mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(ReplaceFile, NewContentTakesTheOldPermissions) {
    TempDir dir;
    const std::string target = dir.write("VelaUpdate.exe", "old");
    ::chmod(target.c_str(), 0750);
    const std::string replacement = dir.write("VelaUpdateNew.exe", "new");
    ::chmod(replacement.c_str(), 0600);

    ASSERT_TRUE(platform::replaceFileKeepingMode(replacement, target));
    EXPECT_EQ(TempDir::read(target), "new");
    EXPECT_EQ(modeOf(target), 0750u);
    // The first call used the replacement up, so a second one has nothing to move and must report
    // failure.
    EXPECT_FALSE(platform::replaceFileKeepingMode(replacement, target));
}

}  // namespace
