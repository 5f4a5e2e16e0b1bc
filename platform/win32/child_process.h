#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32/handle.h"

// What the process backends share: the start of a helper program that inherits nothing but the
// standard handles it is given.
namespace platform::win32 {

// The started program's handles; an empty process handle when not started.
struct Started {
    Handle process;
    Handle thread;
    DWORD error = 0;
};

// CreateProcessW on the quoted command line of arguments.
Started create(const std::vector<std::string>& arguments, DWORD flags, STARTUPINFOW& startup,
               bool inheritHandles);
// CreateProcessW on commandLine as it is.
Started create(const std::string& commandLine, DWORD flags, STARTUPINFOW& startup,
               bool inheritHandles);

// The NUL device, opened so that a child can inherit it.
Handle openNul(DWORD access);

// Starts arguments[0] with no window: its input is the NUL device and its
// output and error streams are the given inheritable handles, the only ones
// it inherits.
Started startQuiet(const std::vector<std::string>& arguments, HANDLE output, HANDLE errors);

// Waits for a started program and fills in how it ended; a raised stop ends
// it first.
void waitForExit(const Started& started, ProcessOutcome& outcome,
                 const StopFlag& stop = StopFlag());

}  // namespace platform::win32
