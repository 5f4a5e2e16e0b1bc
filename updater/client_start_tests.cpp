/*
 * Checks the way of the parameter string through the updater: parameterString takes it from the
 * arguments, clientCommandLine appends it, and a started test client records what reached it. One
 * test also covers the refusal of an unsigned program.
 */
#include "updater/client_start.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/engine_test_support.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "updater/updater_constants.h"
#include "updater/updater_entry.h"

namespace {

TEST(ClientStart, CommandLineIsTheBareNameAndTheParameterStringUnchanged) {
    EXPECT_EQ(clientCommandLine(""), "VelaClient.exe");
    EXPECT_EQ(clientCommandLine("ID=1,Key=\"a b\""), "VelaClient.exe ID=1,Key=\"a b\"");
}

TEST(ClientStart, AnUnsignedProgramIsNotStarted) {
    LogCapture log;
    TempDir dir;
    const std::string program = dir.write("client.sh", "#!/bin/sh\ntouch \"$0.ran\"\n");
    EXPECT_FALSE(
        startSignedProgram(program + " x", "client.sh", dir.write("key.pem", ""), nullptr));
    // The log names the program's path alone, without the argument x from the command line.
    EXPECT_EQ(log.count("Program " + program + " not started: no valid signature"), 1);
}

// The client splits its command line itself; on Windows it gets the line as
// built, quotes where the page put them.
TEST(ClientStart, TheClientGetsItsParametersAsBuilt) {
    TempDir dir;
    // The client is signed for the same role that the start below demands.
    const std::string client =
        dir.write(kClientProgramName,
                  TestPublisher::instance().signedBytes(VELA_TEST_CLIENT, kClientProgramName));
    ASSERT_TRUE(platform::makeRunnableIfProgram(client));
    ASSERT_TRUE(startSignedProgram("\"" + client + "\" ID=1,Key=\"a b\"",
                                   platform::code_role::kClient,
                                   TestPublisher::instance().publicKey(), nullptr));
    const std::string record = dir.file("client_args.txt");
    // The start does not wait for the client, so its record is polled for, 500 times 10 ms or
    // about 5 s at most.
    for (int i = 0; i < 500 && !platform::fileSizeOf(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Splitting the line removes the quotes but keeps the blank they protect.
    EXPECT_EQ(TempDir::read(record), "ID=1,Key=a b\n");
#ifdef _WIN32
    // The line begins with the temporary folder's path, which differs from run to run, so its end
    // alone is compared.
    const std::string line = TempDir::read(dir.file("client_command_line.txt"));
    const std::string tail = " ID=1,Key=\"a b\"";
    EXPECT_TRUE(line.size() > tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        << line;
#endif
}

// Arguments are joined with one blank, so a string split at its blank comes out whole again.
TEST(UpdaterEntry, TheParameterStringIsEverythingAfterTheProgramName) {
    const char* none[] = {"VelaUpdate.exe"};
    const char* one[] = {"VelaUpdate.exe", "ID=1,Key=a b"};
    const char* split[] = {"VelaUpdate.exe", "ID=1,Key=a", "b"};
    EXPECT_EQ(parameterString(1, none), "");
    EXPECT_EQ(parameterString(2, one), "ID=1,Key=a b");
    EXPECT_EQ(parameterString(3, split), "ID=1,Key=a b");
}

}  // namespace
