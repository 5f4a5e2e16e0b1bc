/*
 * Checks where the installer is looked for, and then, with real keys and small shell scripts as
 * programs, which of them are started. A script leaves a file called "ran" beside itself, so a
 * start is proved by its effect and not just by the return value.
 */
#include "launcher/download/program_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/code_signing.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

struct PlacesRow {
    const char* name;
    const char* stored;
    const char* subfolder;
    std::vector<std::string> folders;
};

TEST(ProgramStart, TheInstallerIsLookedForBesideTheInstallFolderFirst) {
    // The expected folders are in search order. Without a stored folder only the relative one is
    // left.
    const PlacesRow rows[] = {
        {"partner edition",
         "/g/velaorbis/vela/",
         "velaorbis/vela/",
         {"/g/velaorbis/vela/", "vela/"}},
        {"official edition", "/g/vela/", "vela/", {"/g/vela/", "vela/"}},
        {"nothing stored", "", "velaorbis/vela/", {"vela/"}},
    };
    for (const PlacesRow& row : rows) {
        std::vector<std::string> folders;
        for (const ProgramPlace& place : installerPlaces(row.stored, row.subfolder)) {
            folders.push_back(place.folder);
            EXPECT_EQ(place.name, "VelaInstall.exe") << row.name;
        }
        EXPECT_EQ(folders, row.folders) << row.name;
    }
}

class SignedStart : public ::testing::Test {
  protected:
    // Fresh keys for each test. If they can't be made, the failed assertion here keeps the test
    // body from running.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            platform::generateSigningKeys(dir.file("private.pem"), dir.file("public.pem"), error))
            << error;
    }

    // A program that leaves a mark when it runs, stored in lower case as the
    // engine stores names.
    std::string writeInstaller(const std::string& folder) {
        // The script finds its folder from $0, so the mark lands beside it whatever the current
        // folder is.
        const std::string path =
            dir.write(folder + "/velainstall.exe", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
        // The file needs its execute bit, or a properly signed script still could not start.
        EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
        return path;
    }

    // The program runs detached and nobody waits for it, so the mark is polled for: 100 tries of
    // 20 ms, about two seconds at most.
    bool ranIn(const std::string& folder) {
        for (int i = 0; i < 100; ++i) {
            if (platform::fileSizeOf(dir.file(folder + "/ran"))) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    TempDir dir;
};

TEST_F(SignedStart, OnlyASignedInstallerStartsAndOnlyTheFirstFound) {
    const std::string first = writeInstaller("install");
    const std::string second = writeInstaller("other");
    std::string error;
    // Only the second is signed at first, which makes it a tempting fallback when the first is
    // refused.
    ASSERT_TRUE(platform::signFile(second, "VelaInstall.exe", dir.file("private.pem"), error));
    // The names here are in mixed case while the files are in lower case, so each lookup also
    // tests the search without regard to case.
    const std::vector<ProgramPlace> places{{dir.file("install/"), "VelaInstall.exe"},
                                           {dir.file("other/"), "VelaInstall.exe"}};

    EXPECT_FALSE(startFirstSigned(places, "VelaInstall.exe", dir.file("public.pem")))
        << "an unsigned installer is refused, not passed over for the next";

    ASSERT_TRUE(platform::signFile(first, "VelaInstall.exe", dir.file("private.pem"), error));
    // The signature is valid but was made for "VelaInstall.exe", so another role must not accept
    // it.
    EXPECT_FALSE(startFirstSigned(places, "VelaClient.exe", dir.file("public.pem")))
        << "signed for another role";
    EXPECT_TRUE(startFirstSigned(places, "VelaInstall.exe", dir.file("public.pem")));
    EXPECT_TRUE(ranIn("install"));
    // Looked at only after the first has run, when a wrongly started second would have had time to
    // leave its mark.
    EXPECT_FALSE(platform::fileSizeOf(dir.file("other/ran")));
}

}  // namespace
