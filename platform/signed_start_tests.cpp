/*
 * Runs startSignedProgram against a real shell script, signed with a key pair made for each test.
 * The script records the arguments it received in a file beside itself, and that file is the
 * evidence: its content shows how the parameters arrived, its absence that nothing ran.
 */
#include "platform/signed_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "tests/support/temp_dir.h"

namespace {

using Outcome = platform::SignedStart::Outcome;

// A program that writes its arguments beside itself.
class SignedStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::generateSigningKeys(dir.file("private.pem"), publicKey, error))
            << error;
    }

    std::string program(const std::string& role) {
        // The script writes to a temporary name and renames it, so a test that sees the .args file
        // sees all of it.
        const std::string path = dir.write("client.sh",
                                           "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.tmp\"\n"
                                           "mv \"$0.tmp\" \"$0.args\"\n");
        ::chmod(path.c_str(), 0700);
        std::string error;
        // An empty role skips the signing and leaves the script unsigned.
        EXPECT_TRUE(role.empty() || platform::signFile(path, role, dir.file("private.pem"), error))
            << error;
        return path;
    }

    std::string arguments(const std::string& path) {
        // The start does not wait for the program, so this polls every 10 ms, up to 300 times or
        // about 3 seconds. It returns an empty string if no file appears.
        for (int i = 0; i < 300 && ::access((path + ".args").c_str(), F_OK) != 0; ++i) {
            ::usleep(10000);
        }
        return ::access((path + ".args").c_str(), F_OK) == 0 ? TempDir::read(path + ".args") : "";
    }

    TempDir dir;
    // Must stay declared after dir, whose path its initializer uses.
    std::string publicKey = dir.file("public.pem");
};

TEST_F(SignedStartTest, OnlyAProgramSignedForTheRoleAndAcceptedStarts) {
    struct Case {
        const char* name;
        const char* signedAs;
        bool accepted;
        Outcome outcome;
    };
    const Case cases[] = {
        {"signed for the role", platform::code_role::kClient, true, Outcome::kStarted},
        {"unsigned", "", true, Outcome::kNoSignature},
        {"signed for another role", platform::code_role::kUpdater, true, Outcome::kNoSignature},
        {"not accepted", platform::code_role::kClient, false, Outcome::kNotAccepted},
    };
    for (const Case& c : cases) {
        const std::string path = program(c.signedAs);
        // Filled by the accept callback, which shows that the callback is given the resolved path
        // and not the command line.
        std::string seen;
        const platform::SignedStart start =
            platform::startSignedProgram(path + " a \"b c\"", platform::code_role::kClient,
                                         publicKey, [&](const std::string& resolved) {
                                             seen = resolved;
                                             return c.accepted;
                                         });
        EXPECT_EQ(start.outcome, c.outcome) << c.name;
        EXPECT_EQ(start.program, path) << c.name;
        if (c.outcome == Outcome::kStarted) {
            EXPECT_EQ(seen, path) << c.name;
            // The quoted "b c" must arrive as one argument; split at the blank it would read
            // "a|b|c|".
            EXPECT_EQ(arguments(path), "a|b c|") << c.name;
        } else {
            ::usleep(100000);
            // Absence can only be checked after a pause that gives a wrongly started script time
            // to write. The file is removed after each round, so one case cannot answer for the
            // next.
            EXPECT_NE(::access((path + ".args").c_str(), F_OK), 0) << c.name;
        }
        ::unlink((path + ".args").c_str());
    }
}

TEST_F(SignedStartTest, AnEmptyCommandLineNamesNoProgram) {
    EXPECT_EQ(platform::startSignedProgram("", platform::code_role::kClient, publicKey).outcome,
              Outcome::kNoProgram);
}

}  // namespace
