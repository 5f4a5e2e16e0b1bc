/*
 * Exercises openUserSettings in a temporary configuration folder: values survive a reopening,
 * reads keep to their byte limit, and a key that tries to climb stays inside the folder.
 */
#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

constexpr char kKey[] = "Software\\Morrow Works\\Lantern Of Ash\\";

TEST(SettingsStore, KeepsValuesUnderTheKeyInTheConfigurationFolder) {
    TempDir config;
    auto store = openUserSettings(kKey, config.path());
    EXPECT_FALSE(store->readText("resdir_orbis", 255));
    EXPECT_FALSE(store->readNumber("AutoRun"));

    ASSERT_TRUE(store->writeText("resdir_orbis", "D:/Games/velaorbis/vela/"));
    ASSERT_TRUE(store->writeNumber("AutoRun", 1));
    ASSERT_TRUE(store->writeText("downloadstate_orbismini", "1"));

    // A second store on the same key can know the values only from the file.
    auto reopened = openUserSettings(kKey, config.path());
    EXPECT_EQ(reopened->readText("resdir_orbis", 255), "D:/Games/velaorbis/vela/");
    EXPECT_EQ(reopened->readText("downloadstate_orbismini", 255), "1");
    EXPECT_EQ(reopened->readNumber("AutoRun"), 1u);
    // A number is not a text of the same name.
    EXPECT_FALSE(reopened->readText("AutoRun", 255));
    // The Software level is missing from the path, while the blanks in the folder names are kept.
    EXPECT_FALSE(TempDir::read(config.file("Morrow Works/Lantern Of Ash/values.txt")).empty());
    // The atomic write renames its .new file to the final name, so nothing may be left under the
    // temporary one.
    EXPECT_TRUE(TempDir::read(config.file("Morrow Works/Lantern Of Ash/values.txt.new")).empty());
}

TEST(SettingsStore, ReadsAtMostTheGivenNumberOfBytes) {
    TempDir config;
    auto store = openUserSettings(kKey, config.path());
    // The value is 45 bytes over the limit used below.
    ASSERT_TRUE(store->writeText("resdir_orbis", std::string(300, 'x')));
    EXPECT_EQ(store->readText("resdir_orbis", 255), std::string(255, 'x'));
}

TEST(SettingsStore, AKeyCannotLeaveTheConfigurationFolder) {
    TempDir config;
    // Both .. parts are skipped, which leaves only escape below the configuration folder.
    auto store = openUserSettings("..\\..\\escape\\", config.path());
    ASSERT_TRUE(store->writeNumber("n", 2));
    EXPECT_FALSE(TempDir::read(config.file("escape/values.txt")).empty());
}

}  // namespace
}  // namespace platform
