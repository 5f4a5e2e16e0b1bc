#pragma once

#include <string>
#include <vector>

#include "platform/stop_flag.h"

// Starting helper programs. The program gets its arguments as a vector, so no
// shell ever reinterprets a path with blanks or quotes in it.
namespace platform {

struct ProcessOutcome {
    bool started = false;
    int startError = 0;  // the system's error number when not started
    // Only meaningful once started: a program ended by a signal, or ended
    // because the caller stopped, did not exit.
    bool exited = false;
    bool stopped = false;  // ended by the caller's stop
    int exitStatus = -1;
};

// Runs arguments[0] with the rest as its arguments, in the caller's
// environment and current folder, with no window and no terminal: its input
// is empty and its output goes nowhere. Waits until it has ended.
ProcessOutcome runAndWait(const std::vector<std::string>& arguments);
// The same, but once stop is raised the program is ended at once, wherever
// it is, and not waited for any longer than its end takes.
ProcessOutcome runAndWait(const std::vector<std::string>& arguments, const StopFlag& stop);

// How a program started without waiting meets the person: kNewConsole shares
// the caller's terminal (on Windows: a console of its own); kHidden has empty
// input and its output goes nowhere.
enum class StartMode { kNewConsole, kHidden };

// Starts arguments[0] with the rest as its arguments, in the caller's
// environment and current folder, and returns without waiting for it. False
// when it could not be started.
bool startDetached(const std::vector<std::string>& arguments, StartMode mode);

// Starts program as startDetached does, with parameters, what follows the
// program's name on a command line, handed over as written. Windows gives a
// program one command line: the program's quoted path, a blank and the
// parameters unchanged, so ID=1,Key="a b" keeps its quotes. Elsewhere the
// parameters are split into arguments as a Windows runtime splits them.
bool startDetachedWithParameters(const std::string& program, const std::string& parameters,
                                 StartMode mode);

}  // namespace platform
