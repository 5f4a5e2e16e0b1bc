/*
 * Checks the protected places and the clean-up of temporaries against real folders on disk. The
 * clean-up test builds a tree with links leading out of it and looks at what is left on both
 * sides. The others construct ProtectedPlaces for a root and compare the text reasonFor returns,
 * where null means that a delivery may write the path.
 */
#include "engine/protected_places.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/paths.h"
#include "platform/files.h"
#include "platform/long_names.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(LeftoverTemporaries, GoFromEveryFolderAndLinksAreNeverFollowed) {
    TempDir root;
    TempDir outside;
    root.write(".vela-tmp-record", "half a record");
    root.write("data/maps/.vela-tmp-x1", "half a map");
    root.write("data/maps/forest.map", "forest");
    // This name has no dash after "tmp", so it falls just outside the engine's prefix and must
    // survive.
    root.write("data/.vela-tmpfile", "a player's file");
    const std::string target = outside.write("kept.txt", "outside");
    fs::create_symlink(target, root.file("data/.vela-tmp-link"));
    fs::create_symlink(outside.path(), root.file("linked"));
    outside.write(".vela-tmp-beyond", "not ours to clean");

    removeLeftoverTemporaries(root.path() + "/");

    EXPECT_FALSE(fs::exists(root.file(".vela-tmp-record")));
    EXPECT_FALSE(fs::exists(root.file("data/maps/.vela-tmp-x1")));
    // exists would follow the link and report on its target; is_symlink looks at the link itself.
    EXPECT_FALSE(fs::is_symlink(root.file("data/.vela-tmp-link")));
    EXPECT_EQ(TempDir::read(root.file("data/maps/forest.map")), "forest");
    EXPECT_EQ(TempDir::read(root.file("data/.vela-tmpfile")), "a player's file");
    EXPECT_EQ(TempDir::read(target), "outside");
    EXPECT_TRUE(fs::exists(outside.file(".vela-tmp-beyond")));
}

// An updater runs from the folder it updates: a version that carries a file
// of its name would replace it unchecked.
TEST(ProtectedPlaces, TheRunningProgramIsOneWhereItLiesInTheRoot) {
    const std::string program = fileNamePart(platform::executablePath());
    const ProtectedPlaces own(programFolder(), "s3ver.dat", "");
    ASSERT_NE(own.reasonFor(program), nullptr);
    EXPECT_STREQ(own.reasonFor(program), "the running program");
    TempDir elsewhere;
    // The same file name below another root is free, because the running program does not lie
    // inside that root and leaves no place to compare with.
    EXPECT_EQ(ProtectedPlaces(elsewhere.path() + "/", "s3ver.dat", "").reasonFor(program), nullptr);
}

// Windows drops trailing dots and blanks from every component and ignores
// letter case: each of these opens a protected file there.
TEST(ProtectedPlaces, AreFoundUnderEverySpellingWindowsResolves) {
    TempDir root;
    const ProtectedPlaces places(root.path() + "/", "s3ver.dat", "");
    const std::pair<const char*, const char*> spellings[] = {
        {"settings.ini.", "the deployment settings"},
        {"Settings.INI . ", "the deployment settings"},
        {"7-zip./7z.exe", "the extractor"},
        {"7-ZIP  \\7z.exe", "the extractor"},
        {"s3ver.dat..", "the local record"},
        {".vela-work./x", "the engine's working folder"},
    };
    for (const auto& [spelling, reason] : spellings) {
        // A null result is turned into text so that a failed comparison stays readable.
        const char* found = places.reasonFor(spelling);
        EXPECT_STREQ(found ? found : "nothing", reason) << spelling;
    }
    // Places are compared as whole paths, so a longer name that merely begins like a protected one
    // is not caught.
    EXPECT_EQ(places.reasonFor("settings.ini.bak"), nullptr);
}

TEST(ProtectedPlaces, AreFoundUnderTheirShortNames) {
    TempDir root;
    const std::string key = root.write("publisher keys/publisher.pem", "key");
    const auto shortRoot = platform::shortPathForTesting(root.path());
    const auto shortKey = platform::shortPathForTesting(key);
    if (!shortRoot || !shortKey) {
        GTEST_SKIP() << "this system keeps no short names";
    }
    // Cuts off the short root and its separator, which leaves the key's path below the root in
    // short spelling.
    const std::string relative = shortKey->substr(shortRoot->size() + 1);
    // Without a '~' the path would be compared without any expansion, and the test would prove
    // nothing about short names.
    ASSERT_NE(relative.find('~'), std::string::npos) << relative;
    const ProtectedPlaces places(root.path() + "/", "s3ver.dat", key);
    const char* found = places.reasonFor(relative);
    EXPECT_STREQ(found ? found : "nothing", "the publisher key") << relative;
}

}  // namespace
