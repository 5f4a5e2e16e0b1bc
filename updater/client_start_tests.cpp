#include "updater/client_start.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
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
    EXPECT_EQ(log.count("Program " + program + " not started: no valid signature"), 1);
}

TEST(UpdaterEntry, TheParameterStringIsEverythingAfterTheProgramName) {
    const char* none[] = {"VelaUpdate.exe"};
    const char* one[] = {"VelaUpdate.exe", "ID=1,Key=a b"};
    const char* split[] = {"VelaUpdate.exe", "ID=1,Key=a", "b"};
    EXPECT_EQ(parameterString(1, none), "");
    EXPECT_EQ(parameterString(2, one), "ID=1,Key=a b");
    EXPECT_EQ(parameterString(3, split), "ID=1,Key=a b");
}

}  // namespace
