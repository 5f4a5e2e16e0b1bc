/*
 * Starts real detached children and learns from a file they write where their standard output
 * leads, since startDetached tells only whether the start worked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace {

// The child writes where its standard output leads; the test waits for it,
// since nothing else does.
std::string startedOutputTarget(platform::StartMode mode) {
    TempDir dir;
    const std::string report = dir.file("fd1");
    // Inside $( ) the $$ is still the outer shell's process id, so the link read is the shell's
    // own output and not the substitution's pipe.
    EXPECT_TRUE(platform::startDetached(
        {"/bin/sh", "-c",
         "t=$(readlink /proc/$$/fd/1); echo \"$t\" > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"", report},
        mode));
    // Looks up to 300 times, 10 ms apart, so for about three seconds. The child moves a finished
    // .tmp file into place, so a report that exists is complete.
    for (int i = 0; i < 300 && ::access(report.c_str(), F_OK) != 0; ++i) {
        ::usleep(10000);
    }
    return TempDir::read(report);
}

std::string ownOutputTarget() {
    char target[PATH_MAX] = {};
    // readlink adds no terminating null, so its result sets the length; the newline matches the
    // one that echo writes.
    ssize_t length = ::readlink("/proc/self/fd/1", target, sizeof target - 1);
    return std::string(target, length > 0 ? static_cast<size_t>(length) : 0) + "\n";
}

TEST(StartDetached, NewConsoleSharesOurOutputHiddenDiscardsIt) {
    EXPECT_EQ(startedOutputTarget(platform::StartMode::kNewConsole), ownOutputTarget());
    EXPECT_EQ(startedOutputTarget(platform::StartMode::kHidden), "/dev/null\n");
}

TEST(StartDetached, AMissingProgramIsNotStarted) {
    EXPECT_FALSE(
        platform::startDetached({"/nonexistent/VelaClient.exe"}, platform::StartMode::kNewConsole));
    EXPECT_FALSE(platform::startDetached({}, platform::StartMode::kHidden));
}

}  // namespace
