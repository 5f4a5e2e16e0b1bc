#include "platform/file_facts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/posix/change_times_posix.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Past one tick of the file system's clock, so that a write shows in the times.
void letATickPass() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

TEST(FileFacts, AWriteOrAnotherFileAtTheNameChangesThem) {
    TempDir dir;
    const std::string path = dir.write("item.bin", "content");
    const auto first = platform::fileFactsOf(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size, 7u);
    EXPECT_EQ(platform::fileFactsOf(path), first);

    letATickPass();
    dir.write("item.bin", "CONTENT");
    const auto rewritten = platform::fileFactsOf(path);
    ASSERT_TRUE(rewritten.has_value());
    EXPECT_EQ(rewritten->size, first->size);
    EXPECT_GT(rewritten->modifiedNs, first->modifiedNs);
    EXPECT_GT(rewritten->changedNs, first->changedNs);

    // Times put back still leave the change time, which no program sets.
    letATickPass();
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(5));
    EXPECT_GT(platform::fileFactsOf(path)->changedNs, rewritten->changedNs);

    const std::string other = dir.write("other.bin", "CONTENT");
    fs::rename(other, path);
    const auto renamed = platform::fileFactsOf(path);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_NE(renamed->fileId, first->fileId);
    EXPECT_EQ(renamed->device, first->device);
}

// FAT and exFAT (statfs types "MD" and 0x2011BAB0) keep no change time:
// Linux shows the modification time in its place, which a program sets.
TEST(FileFacts, TheKindsOfFatKeepNoChangeTime) {
    constexpr long kExt4 = 0xEF53;
    constexpr long kTmpfs = 0x01021994;
    constexpr long kFat = 0x4d44;
    constexpr long kExFat = 0x2011BAB0;
    EXPECT_TRUE(platform::posix::fileSystemKeepsChangeTimes(kExt4));
    EXPECT_TRUE(platform::posix::fileSystemKeepsChangeTimes(kTmpfs));
    EXPECT_FALSE(platform::posix::fileSystemKeepsChangeTimes(kFat));
    EXPECT_FALSE(platform::posix::fileSystemKeepsChangeTimes(kExFat));
    TempDir dir;
    EXPECT_NE(platform::fileFactsOf(dir.write("a.bin", "a"))->changedNs, platform::kNoChangeTime);
}

TEST(FileFacts, NoneForAFolderOrAMissingFile) {
    TempDir dir;
    EXPECT_EQ(platform::fileFactsOf(dir.path()), std::nullopt);
    EXPECT_EQ(platform::fileFactsOf(dir.file("missing.bin")), std::nullopt);
}

TEST(FolderFacts, AreTheFactsOfTheWholePath) {
    TempDir dir;
    dir.write("games/ash/data/map.pak", "map");
    const platform::FolderFacts below(dir.file("games/ash/"));
    EXPECT_EQ(below.of("data/map.pak"), platform::fileFactsOf(dir.file("games/ash/data/map.pak")));
    EXPECT_TRUE(below.of("data/map.pak").has_value());
    EXPECT_EQ(below.of("data/missing.pak"), std::nullopt);
    EXPECT_EQ(below.of("data"), std::nullopt);
    // A folder that cannot be opened still answers, through the whole path.
    EXPECT_EQ(platform::FolderFacts(dir.file("nowhere/")).of("data/map.pak"), std::nullopt);
}

}  // namespace
