/*
 * Runs the vela binary as a child process and returns its exit status and both output streams.
 */
#include "tools/vela/tool_run.h"

#include "tests/support/child_process.h"
#include "tests/support/program_under_test.h"

ToolRun vela(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = programCommand(programFile(VELA_BINARY));
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess child(command);
    auto status = child.wait(30000);
    // A wait that yields no status becomes -1.
    return {status.value_or(-1), withLinuxLineEnds(child.output()),
            withLinuxLineEnds(child.errors())};
}
