/*
 * Runs startGameClient against a real shell script standing in for the client. Each test writes
 * the script into a temporary current folder, signs it or not, and judges the start by the return
 * value, the log and the arguments file the script leaves behind.
 */
#include "launcher/web/game_client_start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// The client lies under the current folder, as it does for the launcher.
class GameClientStart : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::generateSigningKeys(privateKey, publicKey, error)) << error;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    // Runs before the fixture's members are destroyed, so the process has left dir by the time dir
    // goes.
    void TearDown() override { std::filesystem::current_path(previous); }

    // A client that writes its arguments to "<itself>.args".
    std::string client(const std::string& role) {
        const std::string path = dir.write(
            "app/VelaClient.exe", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\nexit 0\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        std::string error;
        // An empty role skips signing and leaves the file unsigned.
        EXPECT_TRUE(role.empty() || platform::signFile(path, role, privateKey, error)) << error;
        return path;
    }

    // Polls for up to 2 seconds (200 times 10 ms), since startGameClient returns without waiting
    // for the client.
    std::string waitForArgs(const std::string& path) {
        for (int i = 0; i < 200 && !std::filesystem::exists(path + ".args"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The shell creates the file when it opens the redirection, before printf has written to
        // it, so existence alone does not mean the text is there.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::filesystem::exists(path + ".args") ? TempDir::read(path + ".args") : "";
    }

    // Must stay ahead of the key paths, whose initializers call it.
    TempDir dir;
    std::string privateKey = dir.file("private.pem");
    std::string publicKey = dir.file("public.pem");
    std::filesystem::path previous;
};

TEST_F(GameClientStart, ASignedClientStartsWithItsArgumentsAndNoShell) {
    const std::string path = client(platform::code_role::kClient);
    EXPECT_TRUE(startGameClient("app\\VelaClient.exe pid=0,abc \"x y\";$(id)", publicKey));
    // Each argument ends in "|". The quotes join "x y" with the text after them into one argument,
    // and $(id) arrives literally because no shell expanded it.
    EXPECT_EQ(waitForArgs(path), "pid=0,abc|x y;$(id)|");
}

TEST_F(GameClientStart, AnUnsignedOrOtherRoleClientIsRefused) {
    LogCapture log;
    for (const char* role : {"", "VelaUpdate.exe"}) {
        client(role);
        EXPECT_FALSE(startGameClient("app\\VelaClient.exe pid=0,abc", publicKey)) << role;
    }
    // One line per role; the program is logged with "/" although the command line had "\".
    EXPECT_EQ(log.count("Program app/VelaClient.exe not started: no valid signature"), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("app/VelaClient.exe.args")));
    EXPECT_FALSE(startGameClient("", publicKey));
}

}  // namespace
