#include "platform/disk_space.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "tests/support/temp_dir.h"

namespace {

uint64_t freeBytesOf(const std::string& path) {
    struct statvfs facts {};
    EXPECT_EQ(::statvfs(path.c_str(), &facts), 0);
    return static_cast<uint64_t>(facts.f_bfree) * facts.f_frsize;
}

uint64_t availableBytesOf(const std::string& path) {
    struct statvfs facts {};
    EXPECT_EQ(::statvfs(path.c_str(), &facts), 0);
    return static_cast<uint64_t>(facts.f_bavail) * facts.f_frsize;
}

// The free count moves with every write on the machine, so each answer is
// compared with a reading taken around it.
void expectAbout(std::optional<uint64_t> measured, uint64_t reference) {
    ASSERT_TRUE(measured.has_value());
    const uint64_t slack = 64ull * 1024 * 1024;
    EXPECT_LE(*measured, reference + slack);
    EXPECT_GE(*measured + slack, reference);
}

TEST(DiskSpace, AFolderNotMadeYetIsAskedThroughItsNearestParent) {
    TempDir dir;
    expectAbout(platform::freeDiskBytes(dir.path()), freeBytesOf(dir.path()));
    expectAbout(platform::freeDiskBytes(dir.path() + "/Games/velaorbis/vela/"),
                freeBytesOf(dir.path()));
    expectAbout(platform::freeDiskBytes("/proc/no/such/folder"), freeBytesOf("/proc"));
}

// What an unprivileged writer may fill, which leaves out the blocks kept
// for the system's administrator.
TEST(DiskSpace, TheWritableShareIsTheCallersOnAnExistingFolder) {
    TempDir dir;
    expectAbout(platform::writableDiskBytes(dir.path() + "/"), availableBytesOf(dir.path()));
    EXPECT_EQ(platform::writableDiskBytes(dir.path() + "/not/made"), std::nullopt);
}

TEST(DiskSpace, TheHomeFolderHasNoSeparatorAtItsEnd) {
    const std::string home = platform::homeFolder();
    ASSERT_FALSE(home.empty());
    EXPECT_TRUE(home == "/" || home.back() != '/');
}

TEST(DiskSpace, ClientsGoToGamesInTheHomeFolderByDefault) {
    const std::string home = platform::homeFolder();
    EXPECT_EQ(platform::defaultInstallFolder(), (home == "/" ? "" : home) + "/Games/");
}

}  // namespace
