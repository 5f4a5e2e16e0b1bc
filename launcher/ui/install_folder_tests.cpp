/*
 * Table-driven checks of the folder and free-space helpers: which path is stored for a picked
 * folder, how that path is shown, which folder a start begins with and how a byte count reads as
 * text.
 */
#include "launcher/ui/install_folder.h"

#include <gtest/gtest.h>

namespace {

constexpr char kOrbis[] = "velaorbis/vela/";

struct FolderRow {
    const char* name;
    const char* picked;
    const char* installDir;
    const char* shown;
};

TEST(InstallFolder, PickedFolderGetsTheClientSubfolder) {
    // Stored and shown paths differ on purpose: the stored one keeps the backslashes and doubled
    // separators that were picked, the shown one has single forward slashes. Only a sub-folder
    // written with forward slashes counts as already present, so the backslash form gets a second
    // one.
    const FolderRow rows[] = {
        {"a folder", "/home/a/Games", "/home/a/Games/velaorbis/vela/",
         "/home/a/Games/velaorbis/vela/"},
        {"with its separator", "/home/a/Games/", "/home/a/Games/velaorbis/vela/",
         "/home/a/Games/velaorbis/vela/"},
        {"the sub-folder itself is kept", "/home/a/Games/velaorbis/vela",
         "/home/a/Games/velaorbis/vela/", "/home/a/Games/velaorbis/vela/"},
        {"a Windows sub-folder gets another", "D:\\Games\\velaorbis\\vela",
         "D:\\Games\\velaorbis\\vela/velaorbis/vela/", "D:/Games/velaorbis/vela/velaorbis/vela/"},
        {"a stored folder is kept", "/home/a/Games/velaorbis/vela/",
         "/home/a/Games/velaorbis/vela/", "/home/a/Games/velaorbis/vela/"},
        {"the root", "/", "/velaorbis/vela/", "/velaorbis/vela/"},
        {"doubled separators show once", "/data//games", "/data//games/velaorbis/vela/",
         "/data/games/velaorbis/vela/"},
        {"a Windows folder", "D:\\Games", "D:\\Games/velaorbis/vela/", "D:/Games/velaorbis/vela/"},
    };
    for (const FolderRow& row : rows) {
        const std::string installDir = installFolderFor(row.picked, kOrbis);
        EXPECT_EQ(installDir, row.installDir) << row.name;
        EXPECT_EQ(shownInstallFolder(installDir), row.shown) << row.name;
    }
}

// The default folder is used only when the stored one is empty.
TEST(InstallFolder, TheStoredFolderWinsOverTheDefault) {
    EXPECT_EQ(initialInstallFolder("", "/home/a/Games/"), "/home/a/Games/");
    EXPECT_EQ(initialInstallFolder("/srv/x/velaorbis/vela/", "/home/a/Games/"),
              "/srv/x/velaorbis/vela/");
}

struct FreeRow {
    const char* name;
    std::optional<uint64_t> freeBytes;
    const char* text;
};

// The unit is 2^30 bytes: 1610612736 / 1073741824 = 1.50. An unknown size is expected to read as
// 2^64 / 2^30 = 17179869184, not as zero or an empty text.
TEST(InstallFolder, FreeSpaceInGib) {
    const FreeRow rows[] = {
        {"one and a half", 1610612736ull, "1.50GB"},
        {"nothing", 0ull, "0.00GB"},
        {"unknown", std::nullopt, "17179869184.00GB"},
    };
    for (const FreeRow& row : rows) {
        EXPECT_EQ(freeSpaceText(row.freeBytes), row.text) << row.name;
    }
}

}  // namespace
