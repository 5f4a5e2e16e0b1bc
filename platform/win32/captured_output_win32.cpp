/*
 * Runs a program and collects its standard output through a pipe, up to a limit, while its error
 * stream goes to the NUL device.
 */
#include <windows.h>

#include "platform/captured_output.h"
#include "platform/win32/child_process.h"

namespace platform {

namespace {

// Reads until the pipe ends, even past the limit, since a child facing a full pipe would block.
// With maxBytes 20000 and two full blocks of 16384, the second adds 3616 bytes and sets
// overflowed.
void readAll(HANDLE pipe, size_t maxBytes, CapturedRun& run) {
    char block[16 * 1024];
    DWORD got = 0;
    while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) {
        const size_t room = maxBytes - run.output.size();
        const size_t kept = got < room ? got : room;
        run.output.append(block, kept);
        run.overflowed = run.overflowed || kept < got;
    }
}

}  // namespace

CapturedRun runAndCapture(const std::vector<std::string>& arguments, size_t maxBytes) {
    CapturedRun run;
    // Only the child's end is inheritable; ours must not keep the pipe open
    // in the child, or the read below would never see its end.
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        run.outcome.startError = static_cast<int>(::GetLastError());
        return run;
    }
    win32::Handle reader(readEnd);
    win32::Handle writer(writeEnd);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    win32::Handle errors = win32::openNul(GENERIC_WRITE);
    const win32::Started started = win32::startQuiet(arguments, writer.get(), errors.get());
    // While this process holds a write end, the reading would not finish even after the child
    // exits.
    writer.reset();
    if (!started.process) {
        run.outcome.startError = static_cast<int>(started.error);
        return run;
    }
    run.outcome.started = true;
    // Reading comes before waiting: a child stuck on a full pipe would not exit.
    readAll(reader.get(), maxBytes, run);
    win32::waitForExit(started, run.outcome);
    return run;
}

}  // namespace platform
