/*
 * Runs real /bin/sh children through runAndWait and checks the outcome's fields for whole
 * arguments, failed starts, death by a signal and silenced output.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tests/support/temp_dir.h"

namespace {

TEST(RunAndWait, PassesEachArgumentWholeWithoutAShell) {
    // $0 of "sh -c" is the next argument; its blanks and quotes must arrive
    // untouched.
    auto outcome = platform::runAndWait(
        {"/bin/sh", "-c", "[ \"$0\" = 'a b\"c' ] && exit 5; exit 1", "a b\"c"});
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 5);
}

TEST(RunAndWait, AProgramThatCannotStartReportsTheSystemError) {
    auto outcome = platform::runAndWait({"/nonexistent/program"});
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.startError, ENOENT);
    // An empty list names no program, so it too counts as not started.
    EXPECT_FALSE(platform::runAndWait({}).started);
}

TEST(RunAndWait, AProgramKilledByASignalHasNotExited) {
    // $$ is the shell's own process id, so the child ends by signal 9 and has no exit status to
    // report.
    auto outcome = platform::runAndWait({"/bin/sh", "-c", "kill -9 $$"});
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.exited);
}

TEST(RunAndWait, TheProgramWritesNothingToOurTerminal) {
    TempDir dir;
    std::string captured = dir.file("out");
    // Flushing first keeps text that stdio already holds from landing in the captured file once
    // descriptors 1 and 2 lead there.
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = ::dup(1);
    int savedErr = ::dup(2);
    FILE* sink = std::fopen(captured.c_str(), "w");
    ASSERT_NE(sink, nullptr);
    ::dup2(::fileno(sink), 1);
    ::dup2(::fileno(sink), 2);
    // Without the redirection to /dev/null the child would inherit descriptors 1 and 2, and its
    // two echoes would show up in the captured file.
    auto outcome = platform::runAndWait({"/bin/sh", "-c", "echo out; echo err >&2; cat"});
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    std::fclose(sink);
    EXPECT_EQ(outcome.exitStatus, 0);  // cat found its input empty at once
    EXPECT_EQ(TempDir::read(captured), "");
}

}  // namespace
