/*
 * Covers the lookup order and the empty answers for an absent name and an absent folder.
 */
#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FindInFolderNoCase, ExactNameFirstThenAnyLetterCase) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    dir.write("velaclient.exe", "lower");
    EXPECT_EQ(platform::findInFolderNoCase(folder, "VelaClient.exe"), folder + "velaclient.exe");
    // Both spellings now exist on a case-sensitive file system, so only the exact-name check makes
    // the result certain.
    dir.write("VelaClient.exe", "exact");
    EXPECT_EQ(platform::findInFolderNoCase(folder, "VelaClient.exe"), folder + "VelaClient.exe");
    EXPECT_EQ(platform::findInFolderNoCase(folder, "VelaUpdateNew.exe"), std::nullopt);
    EXPECT_EQ(platform::findInFolderNoCase(folder + "missing/", "x"), std::nullopt);
}

}  // namespace
